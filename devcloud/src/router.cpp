/*
 * Registers handlers on the HTTP server and wraps their calls in one pipeline. The public
 * registration methods feed add, whose lambda builds a Call, reads a POST body into it and hands
 * it to run. There come fault injection, the handler, error replies, the follow-up steps and the
 * journal, in that order. The lambdas hold this, so the Router must live as long as the server may
 * call its routes.
 */
#include "router.h"

#include "api_error.h"
#include "call.h"
#include "clock.h"
#include "connection_drop.h"
#include "fault_injection.h"
#include "journal.h"

#include <cstdlib>
#include <iostream>

namespace devcloud {
namespace {

constexpr size_t kMaxBody = 256u << 20;

// False when the body is larger than the service accepts.
bool read_body(const httplib::Request& req, const httplib::ContentReader& reader, std::string& out) {
    // A chunked body normally comes without Content-Length, which then parses as 0: the early size
    // test passes and the running check in the reader enforces the limit.
    const bool chunked = req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
    if (!req.has_header("Content-Length") && !chunked) return true;  // no body
    // Reserving up front keeps large bodies (inline media) from being regrown chunk by chunk.
    const auto declared = std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10);
    if (declared > kMaxBody) return false;
    out.reserve(static_cast<size_t>(declared));
    bool ok = true;
    reader([&](const char* data, size_t n) {
        // Tested before the append, so out never grows past the limit; returning false stops the
        // reader.
        if (out.size() + n > kMaxBody) {
            ok = false;
            return false;
        }
        out.append(data, n);
        return true;
    });
    return ok;
}

}  // namespace

std::string regex_escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A metacharacter gets a backslash in front, so "v1.0" becomes "v1\.0" and its dot matches
        // only a dot.
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

void Router::get(const std::string& pattern, Handler h) { add("GET", pattern, std::move(h), true); }
void Router::post(const std::string& pattern, Handler h) { add("POST", pattern, std::move(h), true); }
void Router::control_get(const std::string& pattern, Handler h) { add("GET", pattern, std::move(h), false); }
void Router::control_post(const std::string& pattern, Handler h) { add("POST", pattern, std::move(h), false); }

// The server tries routes in the order they were registered, so a catch-all added earlier would
// hide the routes after it.
void Router::add_fallback() {
    auto missing = [](Call& call) { throw not_found("no such route: " + call.req.path); };
    get(".*", missing);
    post(".*", missing);
}

void Router::add(const std::string& method, const std::string& pattern, Handler h, bool traced) {
    if (method == "GET") {
        server_.Get(pattern, [this, h, traced](const httplib::Request& req, httplib::Response& res) {
            Call call(req, res);
            run(call, h, traced);
        });
        return;
    }
    server_.Post(pattern, [this, h, traced](const httplib::Request& req, httplib::Response& res,
                                            const httplib::ContentReader& reader) {
        Call call(req, res);
        // An oversized body is answered here and neither the handler nor the rest of run is
        // reached.
        if (!read_body(req, reader, call.body)) {
            call.reply_error(ApiError(413, "E_PARAM", "request body too large"));
            return;
        }
        run(call, h, traced);
    });
}

void Router::run(Call& call, const Handler& h, bool traced) {
    const int64_t started = now_ms();
    try {
        // For a traced route, a true result from apply means the handler is not called.
        if (!traced || !faults_.apply(call)) h(call);
    } catch (const ApiError& e) { call.reply_error(e); } catch (const std::exception& e) {
        std::cerr << "velmora-devcloud: " << call.req.method << " " << call.req.path << ": " << e.what() << "\n";
        call.reply_error(ApiError(500, "E_SERVER", e.what()));
    }
    // This also follows an error reply, since the catches above have already turned the exception
    // into a response.
    if (call.after_route) call.after_route(call);
    if (call.cut_after) cut_streamed_body(call.res, *call.cut_after);
    if (traced) journal_.record(call, started);
    // Closed only once the journal has the request: a client that sees the connection drop
    // and then reads the journal finds its entry.
    if (call.dropped) drop_connection(call.req);
}

}  // namespace devcloud
