#include "http_transport.h"

#include "core/json_depth.h"
#include "jsonrpc.h"
#include "kept_alive_stream.h"
#include "loopback_guard.h"
#include "wire_json.h"

#include <algorithm>
#include <optional>

namespace mcp {
namespace {

using nlohmann::json;

constexpr const char* kJson = "application/json";
constexpr const char* kEventStream = "text/event-stream";
constexpr size_t kMaxBodyBytes = 4 * 1024 * 1024;
// Before a session exists only initialize is taken, a message of a few hundred bytes.
constexpr size_t kSessionlessBodyBytes = 64 * 1024;
// Each connection has a thread of its own (a tool call holds its thread while a job runs).
// Only a valid MCP session proves a connection: sockets without one (a "/health" probe
// included) share a small budget, so they cannot starve a real client.
constexpr velmora::GuardedHttpServer::Limits kConnections{.unproven = 64, .proven = 256};

void refuse(httplib::Response& res, int http_status, int code, const std::string& message) {
    res.status = http_status;
    res.set_content(to_wire(jsonrpc::error(nullptr, code, message)), kJson);
}

void answer(httplib::Response& res, int http_status, const json& body) {
    res.status = http_status;
    res.set_content(to_wire(body), kJson);
}

// A response goes back as JSON (400 for an invalid message); notifications and responses from the
// client are only acknowledged.
void answer_message(httplib::Response& res, const std::optional<json>& reply, bool invalid) {
    if (!reply) {
        res.status = 202;
        return;
    }
    answer(res, invalid ? 400 : 200, *reply);
}

bool accepts_event_stream(const httplib::Request& req) {
    return req.get_header_value("Accept").find(kEventStream) != std::string::npos;
}

// A connection carrying a valid session (or opening one) has shown it belongs.
bool prove_connection(httplib::Response& res) {
    if (velmora::GuardedHttpServer::vouch_for_current_connection()) return true;
    res.set_header("Connection", "close");
    refuse(res, 503, jsonrpc::kServerError, "Service Unavailable: too many connections");
    return false;
}

// Whether a message (or every message of a batch) only acknowledges the session's setup.
bool sets_up_only(const json& body) {
    const auto acknowledges = [](const json& m) {
        return jsonrpc::classify(m) == jsonrpc::Kind::Notification && m["method"] == "notifications/initialized";
    };
    return body.is_array() ? std::all_of(body.begin(), body.end(), acknowledges) : acknowledges(body);
}

std::string sse_event(const json& message) { return "event: message\ndata: " + to_wire(message) + "\n\n"; }

}  // namespace

HttpTransport::HttpTransport(McpServer& mcp) : server_(kConnections), mcp_(mcp) {
    // The library's default adds SO_REUSEPORT, which would let a second server share a port that
    // is already taken instead of failing to start.
    server_.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server_.set_payload_max_length(kMaxBodyBytes);

    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!is_loopback_host(req.get_header_value("Host"))) {
            refuse(res, 403, jsonrpc::kServerError, "Forbidden: the Host header must name a loopback address");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.has_header("Origin") && !is_loopback_origin(req.get_header_value("Origin"))) {
            refuse(res, 403, jsonrpc::kServerError, "Forbidden: requests from this origin are not accepted");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Runs before the body is read: without a session, only a body the size of an initialize is taken.
        const bool large = req.get_header_value<uint64_t>("Content-Length") > kSessionlessBodyBytes ||
                           req.has_header("Transfer-Encoding");
        if (large && !sessions_.touch(req.get_header_value("Mcp-Session-Id"))) {
            refuse(res, 413, jsonrpc::kServerError, "Payload Too Large: initialize first");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server_.Get("/health", [](const httplib::Request&, httplib::Response& res) { answer(res, 200, {{"ok", true}}); });
    server_.Post("/", [this](const httplib::Request& req, httplib::Response& res) { on_post(req, res); });
    server_.Delete("/", [this](const httplib::Request& req, httplib::Response& res) { on_delete(req, res); });
    // No server-initiated stream: every message is answered on its own POST.
    server_.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Allow", "POST, DELETE");
        refuse(res, 405, jsonrpc::kServerError, "Method Not Allowed: this server offers no event stream");
    });
}

int HttpTransport::bind(int port) {
    if (port == 0) return server_.bind_to_any_port("127.0.0.1");
    return server_.bind_to_port("127.0.0.1", port) ? port : -1;
}

bool HttpTransport::run() { return server_.serve(); }

void HttpTransport::stop() { server_.halt(); }

std::shared_ptr<Sessions::Use> HttpTransport::admit(const httplib::Request& req, httplib::Response& res, bool work) {
    const std::string session_id = req.get_header_value("Mcp-Session-Id");
    if (session_id.empty()) {
        refuse(res, 400, jsonrpc::kServerError, "Bad Request: no Mcp-Session-Id header; initialize first");
        return nullptr;
    }
    auto use = sessions_.begin(session_id, work);
    if (!use) {
        refuse(res, 404, jsonrpc::kServerError, "Session not found: initialize again");
        return nullptr;
    }
    if (!prove_connection(res)) return nullptr;
    const auto& versions = McpServer::protocol_versions();
    if (req.has_header("MCP-Protocol-Version") &&
        std::find(versions.begin(), versions.end(), req.get_header_value("MCP-Protocol-Version")) == versions.end()) {
        refuse(res, 400, jsonrpc::kServerError, "Bad Request: unsupported MCP-Protocol-Version");
        return nullptr;
    }
    return use;
}

void HttpTransport::on_post(const httplib::Request& req, httplib::Response& res) {
    if (velmora::json_too_deep(req.body))
        return refuse(res, 400, jsonrpc::kParseError,
                      "Parse error: the body nests deeper than " + std::to_string(velmora::kMaxJsonDepth) + " levels");
    const json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded()) return refuse(res, 400, jsonrpc::kParseError, "Parse error: the body is not JSON");

    const jsonrpc::Kind kind = jsonrpc::classify(body);
    if (McpServer::is_initialize(body)) {
        const auto reply = mcp_.handle(body, CallScope{});
        if (reply && reply->contains("result")) {
            if (!prove_connection(res)) return;
            const auto session_id = sessions_.open();
            if (!session_id)
                return refuse(res, 503, jsonrpc::kServerError, "Service Unavailable: every session is in use");
            res.set_header("Mcp-Session-Id", *session_id);
            res.set_header("Cache-Control", "no-store");  // the session's id is its only secret
        }
        return answer_message(res, reply, kind == jsonrpc::Kind::Invalid);
    }

    auto use = admit(req, res, !sets_up_only(body));
    if (!use) return;
    const CallScope scope{req.get_header_value("Mcp-Session-Id"), nullptr};

    if (body.is_array()) {
        if (body.empty()) return refuse(res, 400, jsonrpc::kInvalidRequest, "Invalid Request: empty batch");
        if (std::any_of(body.begin(), body.end(), &McpServer::is_initialize))
            return refuse(res, 400, jsonrpc::kInvalidRequest, "Invalid Request: initialize cannot be batched");
        json replies = json::array();
        for (const auto& message : body)
            if (auto reply = mcp_.handle(message, scope)) replies.push_back(std::move(*reply));
        return answer_message(res, replies.empty() ? std::nullopt : std::optional(replies), false);
    }

    if (kind == jsonrpc::Kind::Request && body["method"] == "tools/call" && accepts_event_stream(req))
        return answer_streamed(res, body, scope.session_id, std::move(use));
    answer_message(res, mcp_.handle(body, scope), kind == jsonrpc::Kind::Invalid);
}

// A tool call can run for minutes: its answer is an event stream, so progress notifications
// reach the client while the job runs, followed by the response itself, and the stream is kept
// alive meanwhile for a client that asked for no progress.
void HttpTransport::answer_streamed(httplib::Response& res, const json& message, const std::string& session_id,
                                    std::shared_ptr<Sessions::Use> use) {
    res.status = 200;
    res.set_header("Cache-Control", "no-cache");
    // The call runs as its answer streams, after this handler returned: the session is held until then.
    res.set_chunked_content_provider(
        kEventStream, [this, message, session_id, use = std::move(use)](size_t, httplib::DataSink& sink) {
            std::optional<KeptAliveStream> stream(std::in_place, sink);
            auto send = [&stream](const json& m) { stream->write(sse_event(m)); };
            if (auto reply = mcp_.handle(message, CallScope{session_id, send})) send(*reply);
            stream.reset();
            sink.done();
            return true;
        });
}

void HttpTransport::on_delete(const httplib::Request& req, httplib::Response& res) {
    const std::string session_id = req.get_header_value("Mcp-Session-Id");
    if (session_id.empty()) return refuse(res, 400, jsonrpc::kServerError, "Bad Request: no Mcp-Session-Id header");
    if (!sessions_.close(session_id)) return refuse(res, 404, jsonrpc::kServerError, "Session not found");
    res.status = 204;
}

}  // namespace mcp
