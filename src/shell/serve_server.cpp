#include "shell/serve_server.h"

#include "app/arguments_body.h"
#include "core/executables.h"
#include "core/field_limits.h"
#include "core/guarded_http_server.h"
#include "core/sha256.h"
#include "services/settings.h"
#include "shell/asset_scope.h"
#include "shell/cutout_files.h"
#include "shell/embedded_assets.h"
#include "shell/facilities/app_context.h"
#include "shell/facilities/reply.h"
#include "shell/facilities/shell.h"
#include "shell/http_file.h"
#include "shell/loopback_port.h"
#include "shell/session_ended_page.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <httplib.h>
#include <limits>
#include <openssl/rand.h>
#include <vector>

namespace velmora {

namespace {
// The session cookie's name carries the port: browsers keep cookies per host whatever the port,
// so two programs on two ports of 127.0.0.1 would otherwise sign each other out.
constexpr const char* kCookiePrefix = "velmora_session_";
// Command posts carry the page's key in this header, event streams in this query parameter.
constexpr const char* kKeyHeader = "X-Velmora-Ipc";
constexpr const char* kKeyParam = "key";
// Where the token trade sends the page: the fragment hands it the key and never reaches a server.
constexpr const char* kKeyFragment = "/#velmora-key=";

// Every value of the cookie `name` in the request's Cookie headers, in order: pages on other
// ports of 127.0.0.1 can set cookies of any name, for any path, and the browser sends a longer
// path's first.
std::vector<std::string> cookie_values(const httplib::Request& req, std::string_view name) {
    std::vector<std::string> out;
    for (size_t i = 0, n = req.get_header_value_count("Cookie"); i < n; ++i) {
        const std::string header = req.get_header_value("Cookie", i);
        for (size_t pos = 0; pos < header.size();) {
            size_t end = header.find(';', pos);
            if (end == std::string::npos) end = header.size();
            std::string_view part(header.data() + pos, end - pos);
            while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
            if (part.size() > name.size() && part.substr(0, name.size()) == name && part[name.size()] == '=')
                out.emplace_back(part.substr(name.size() + 1));
            pos = end + 1;
        }
    }
    return out;
}

bool same_secret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The random bytes of a token, a cookie or a key.
constexpr size_t kTokenBytes = 24;

// Whether a cookie value has the shape of those a start issues: only such a one can be an
// earlier start's.
bool issued_shape(const std::string& value) {
    return value.size() == 2 * kTokenBytes &&
           std::all_of(value.begin(), value.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Each connection has a thread of its own, so open event streams, idle keep-alive connections
// and slow clients never make a command wait for a free worker. Connections that have not
// shown the page's key share a small budget, so sockets that never finish a request cannot take
// the places the page's own connections need; the page opens only a handful at a time.
constexpr GuardedHttpServer::Limits kConnections{.unproven = 64, .proven = 512};

// A short plain-text answer: refusals, "not found", rejected arguments.
void answer_text(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

// A page load without a session is told why, and what to do, as a page of its own.
void answer_notice(httplib::Response& res, int status, const session_ended::Notice& notice,
                   const httplib::Request& req) {
    res.status = status;
    res.set_header("Content-Security-Policy", "default-src 'none'");
    res.set_content(session_ended::page(notice, req.get_header_value("Accept-Language")), "text/html; charset=utf-8");
}

// Pages of other programs on 127.0.0.1 gave the browser more cookies than it can send: a
// command is told so in text its page shows, anything else (the page itself) as a page, in
// both languages (the head that names the page's language went unread).
GuardedHttpServer::Refusal cookies_too_large(std::string_view request_line) {
    if (request_line.starts_with("POST "))
        return {"text/plain; charset=utf-8", session_ended::text(session_ended::kCookiesTooLarge)};
    return {"text/html; charset=utf-8", session_ended::page(session_ended::kCookiesTooLarge, "")};
}

// A command's answer goes out from the buffer it was written into (a list can be megabytes).
void answer_reply(channel::Reply reply, httplib::Response& res) {
    res.status = reply.status;
    res.body = std::move(reply.body);
    res.set_header("Content-Type", reply.content_type);
}

// One subscriber's pending events for the server-sent event stream.
struct EventQueue {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::string> frames;
    bool closed = false;
};
}  // namespace

std::string make_session_token() {
    unsigned char bytes[kTokenBytes];
    RAND_bytes(bytes, sizeof bytes);
    return to_hex(std::string_view(reinterpret_cast<char*>(bytes), sizeof bytes));
}

struct ServeServer::Impl {
    const Dispatcher& dispatcher;
    std::string token;
    // The cookie goes along with requests to every port of 127.0.0.1, so it only says which
    // browser is asking; commands also need the key, which only this origin's pages hold (in its
    // local storage, out of reach of other ports), so a cookie caught by another local program
    // opens nothing.
    std::string cookie = make_session_token();
    std::string page_key = make_session_token();
    GuardedHttpServer server{kConnections};
    int port = 0;
    // The shell facilities: no window here, native dialogs only where a display exists.
    facilities::Shell shell;

    Impl(const Dispatcher& d, std::string t)
        : dispatcher(d),
          token(std::move(t)),
          shell(d.states(), app_context::updater_config(executables::program_path().parent_path()),
                facilities::serve_dialogs, nullptr) {}

    bool loopback_host(const httplib::Request& req) const {
        const std::string host = req.get_header_value("Host");
        const std::string p = std::to_string(port);
        return host == "127.0.0.1:" + p || host == "localhost:" + p;
    }
    std::string cookie_name() const { return kCookiePrefix + std::to_string(port); }
    // Any cookie of the name that this start issued is the session; one set by anything else
    // stands in for nothing, wherever the browser puts it.
    bool has_session(const httplib::Request& req) const {
        const auto values = cookie_values(req, cookie_name());
        return std::any_of(values.begin(), values.end(), [&](const std::string& v) { return same_secret(v, cookie); });
    }
    bool holds_earlier_session(const httplib::Request& req) const {
        const auto values = cookie_values(req, cookie_name());
        return std::any_of(values.begin(), values.end(), issued_shape);
    }
    bool has_page_key(const httplib::Request& req) const {
        return same_secret(req.path == "/events" ? req.get_param_value(kKeyParam) : req.get_header_value(kKeyHeader),
                           page_key);
    }
    // Every port of 127.0.0.1 is one site to a browser, so the strict cookie goes along with
    // requests from pages on other ports too: the user's data answers only this server's own page.
    bool same_origin(const httplib::Request& req) const {
        if (req.has_header("Sec-Fetch-Site") && req.get_header_value("Sec-Fetch-Site") != "same-origin") return false;
        const std::string p = std::to_string(port);
        const auto own = [&](const std::string& url, std::string_view after) {
            for (const std::string& origin : {"http://127.0.0.1:" + p, "http://localhost:" + p})
                if (url == origin || (url.starts_with(origin) && after.find(url[origin.size()]) != std::string::npos))
                    return true;
            return false;
        };
        if (req.has_header("Origin") && !own(req.get_header_value("Origin"), "")) return false;
        return !req.has_header("Referer") || own(req.get_header_value("Referer"), "/?#");
    }
    static bool holds_user_data(const httplib::Request& req) {
        return req.method == "POST" || req.path.starts_with("/asset/") || req.path == "/events";
    }
    // Commands and events need the page's key; media reads stay with the cookie (an <img> sends no header).
    static bool needs_page_key(const httplib::Request& req) { return req.method == "POST" || req.path == "/events"; }

    void routes();
    void serve_command(const std::string& name, const httplib::Request& req, httplib::Response& res);
    void serve_events(httplib::Response& res);
    void serve_media(const std::string& encoded, const httplib::Request& req, httplib::Response& res);
    void serve_ui(const httplib::Request& req, httplib::Response& res);
};

void ServeServer::Impl::routes() {
    refuse_port_sharing(server);  // a second `velmora serve` on this port fails to start
    server.set_payload_max_length(field_limits::kRequestBodyBytes);
    // A client keeps its connection for as many requests as it likes; a connection that sends
    // nothing, or stalls inside a request, is closed after a few seconds.
    server.set_keep_alive_max_count(std::numeric_limits<size_t>::max());
    server.set_keep_alive_timeout(5);
    server.set_read_timeout(std::chrono::seconds(3));
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // Browsers must not guess another type than the one each answer names.
        res.set_header("X-Content-Type-Options", "nosniff");
        if (!loopback_host(req)) {
            answer_text(res, 403, "forbidden host");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.method == "GET" && req.path == "/" && req.has_param("token")) {
            if (!same_secret(req.get_param_value("token"), token)) {
                answer_notice(res, 403, session_ended::kOldAddress, req);
            } else {
                static_cast<void>(
                    GuardedHttpServer::vouch_for_current_connection());  // the page's next requests follow
                res.set_header("Set-Cookie", cookie_name() + "=" + cookie + "; HttpOnly; SameSite=Strict; Path=/");
                res.set_redirect(kKeyFragment + page_key);
                // The answer carries the session and the page's key: no cache may keep it.
                res.set_header("Cache-Control", "no-store");
            }
            return httplib::Server::HandlerResponse::Handled;
        }
        // The page's built files hold no user data: a tab left open across a restart still loads
        // the screens it has not shown yet, and their calls then tell the director what happened.
        if (req.method == "GET" && req.path.starts_with("/assets/")) return httplib::Server::HandlerResponse::Unhandled;
        if (!has_session(req)) {
            // A page left open across a restart still holds the last start's cookie; a browser
            // that never opened this start's address holds none, or one that another program
            // set. A page load gets the notice as a page. A call carrying this start's key comes
            // from a page this very start keyed: its session was replaced, not ended by a restart.
            if (req.method == "GET" && req.get_header_value("Accept").find("text/html") != std::string::npos) {
                answer_notice(res, 401,
                              holds_earlier_session(req) ? session_ended::kRestarted : session_ended::kNotConnected,
                              req);
            } else {
                answer_text(res, 401, has_page_key(req) ? "session refused" : "unknown session");
            }
            return httplib::Server::HandlerResponse::Handled;
        }
        // Only the key proves a connection: the cookie also reaches any other local server the
        // browser visits, and a program holding it must not take the page's places.
        if (has_page_key(req) && !GuardedHttpServer::vouch_for_current_connection()) {
            res.set_header("Connection", "close");
            answer_text(res, 503, "too many connections");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (holds_user_data(req) && !same_origin(req)) {
            answer_text(res, 403, "foreign origin");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (needs_page_key(req) && !has_page_key(req)) {
            answer_text(res, 401, "missing page key");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Post(R"(/ipc/__shell/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        const ArgumentsBody body = read_arguments_body(req.body);
        answer_reply(!body.arguments ? channel::Reply{400, "text/plain; charset=utf-8", body.rejection}
                                     : channel::reply_for(shell.run(req.matches[1], *body.arguments)),
                     res);
    });
    server.Post(R"(/ipc/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        serve_command(req.matches[1], req, res);
    });
    server.Get("/events", [this](const httplib::Request&, httplib::Response& res) { serve_events(res); });
    server.Get(R"(/asset/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        // The raw target keeps the client's escapes; decode once, ourselves.
        const std::string& target = req.target;
        const size_t start = target.find("/asset/") + 7;
        serve_media(target.substr(start, target.find('?', start) - start), req, res);
    });
    server.Get(R"(/bgremoval/.*)", [](const httplib::Request& req, httplib::Response& res) {
        const auto file = cutout_files::resolve(cutout_files::directory(), req.path);
        if (!file) {
            answer_text(res, 404, "not found");
            return;
        }
        stream_file(*file, cutout_files::content_type(*file), req, res);
    });
    server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { serve_ui(req, res); });
}

void ServeServer::Impl::serve_command(const std::string& name, const httplib::Request& req, httplib::Response& res) {
    ArgumentsBody body = read_arguments_body(req.body);
    if (!body.arguments) {
        answer_text(res, 400, body.rejection);
        return;
    }
    answer_reply(channel::reply_for(dispatcher.answer(name, std::move(*body.arguments))), res);
}

void ServeServer::Impl::serve_events(httplib::Response& res) {
    auto queue = std::make_shared<EventQueue>();
    auto& hub = *dispatcher.states().handle->events;
    const auto token = hub.attach([queue](const std::string& name, const OJson& payload) {
        std::lock_guard guard(queue->lock);
        queue->frames.push_back("event: " + name +
                                "\ndata: " + payload.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n\n");
        queue->ready.notify_one();
    });
    res.set_header("Cache-Control", "no-cache");
    res.set_chunked_content_provider(
        "text/event-stream",
        [queue, idle = 0](size_t, httplib::DataSink& sink) mutable {
            // Wakes every second to notice a closed client (and a stopping server) quickly.
            std::unique_lock guard(queue->lock);
            queue->ready.wait_for(guard, std::chrono::seconds(1), [&] { return !queue->frames.empty(); });
            if (!sink.is_writable()) return false;
            if (queue->frames.empty()) {
                if (++idle < 15) return true;
                idle = 0;
                static const std::string ping = ": keep-alive\n\n";
                return sink.write(ping.data(), ping.size());
            }
            idle = 0;
            std::string frame = std::move(queue->frames.front());
            queue->frames.pop_front();
            guard.unlock();
            return sink.write(frame.data(), frame.size());
        },
        [&hub, token](bool) { hub.detach(token); });
}

void ServeServer::Impl::serve_media(const std::string& encoded, const httplib::Request& req, httplib::Response& res) {
    // Clients encode the whole absolute path ("%2Fhome%2F...") or keep its slashes ("/asset//home/...").
    auto decoded = asset_scope::percent_decode(encoded);
    if (decoded && !decoded->empty() && decoded->front() != '/') decoded->insert(0, "/");
    const auto& root = dispatcher.states().app->media_store->root();
    auto file = decoded ? asset_scope::resolve(root, *decoded) : std::nullopt;
    if (!file) {
        answer_text(res, 404, "not found");
        return;
    }
    stream_media_file(root, *file, req, res);
}

void ServeServer::Impl::serve_ui(const httplib::Request& req, httplib::Response& res) {
    // The window's policy, on every file of the page, not only the document: a worker runs
    // under its script's policy. Read per request: the service's setting can change.
    const auto service = settings::get_or(*dispatcher.states().app->pool, "server_base_url", "");
    res.set_header("Content-Security-Policy",
                   app_context::served_content_security_policy(app_context::hosts_for_service(service)));
    res.set_header("Cross-Origin-Opener-Policy", app_context::kOpenerPolicy);
    res.set_header("Cross-Origin-Embedder-Policy", app_context::kEmbedderPolicy);
    auto asset = embedded::find(req.path);
    if (!asset) {
        answer_text(res, 404, "not found");
        return;
    }
    res.set_header("Content-Encoding", "gzip");
    res.set_header("Cache-Control", req.path.rfind("/assets/", 0) == 0 ? "max-age=31536000, immutable" : "no-cache");
    // A sized provider: the server compresses plain bodies itself, and these are compressed already.
    const std::string_view bytes = asset->gzip_bytes;
    res.set_content_provider(bytes.size(), std::string(asset->mime),
                             [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(bytes.data() + offset, length);
                             });
}

ServeServer::ServeServer(const Dispatcher& dispatcher, std::string token)
    : impl_(std::make_unique<Impl>(dispatcher, std::move(token))) {
    impl_->routes();
}
ServeServer::~ServeServer() = default;

int ServeServer::bind(int port) {
    if (port == 0) impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    else impl_->port = impl_->server.bind_to_port("127.0.0.1", port) ? port : -1;
    impl_->server.keep_only_cookie(impl_->cookie_name(), cookies_too_large);
    return impl_->port;
}

void ServeServer::listen() { impl_->server.serve(); }
void ServeServer::stop() { impl_->server.halt(); }
std::string ServeServer::url() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?token=" + impl_->token;
}

}  // namespace velmora
