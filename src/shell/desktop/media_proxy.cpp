/*
 * Stored media reaches the web view through a small HTTP proxy on the loopback interface, run on
 * its own thread. The constructor binds a port and starts serving; attaching then points WebKit's
 * plain-http traffic at that port and answers the proxy's password challenge with a secret made
 * for this instance. Requests under the asset prefix are resolved to files below the media root
 * and streamed, and other targets get a 404. Attaching needs the bound port, so it comes after
 * construction.
 */
#include "shell/desktop/media_proxy.h"

#include "cloud/base64.h"
#include "core/guarded_http_server.h"
#include "shell/asset_scope.h"
#include "shell/facilities/app_context.h"
#include "shell/facilities/navigation.h"
#include "shell/http_file.h"
#include "shell/loopback_port.h"
#include "shell/serve_server.h"

#include <gio/gio.h>
#include <httplib.h>
#include <openssl/crypto.h>
#include <thread>

namespace velmora {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kPrefix = "http://asset.localhost/";
constexpr const char* kUser = "velmora";
}  // namespace

struct MediaProxy::Impl {
    fs::path media_root;
    std::string secret = make_session_token();
    // Built from `secret`, so it must stay declared after it: members are initialised in
    // declaration order.
    std::string expected = "Basic " + cloud::base64_encode(std::string(kUser) + ":" + secret);
    // Only the window's web view connects, and it proves itself with its first request.
    GuardedHttpServer server{{.unproven = 64, .proven = 512}};
    int port = -1;
    std::thread thread;

    bool authorised(const httplib::Request& req) const {
        const std::string given = req.get_header_value("Proxy-Authorization");
        // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths are
        // compared first. Its running time does not tell how many leading bytes matched.
        return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
    }

    void serve(const httplib::Request& req, httplib::Response& res) const {
        const std::string& target = req.target;
        std::optional<fs::path> file;
        // A proxy request carries the full URL as its target, so the host is matched here as part
        // of the prefix.
        if (target.compare(0, kPrefix.size(), kPrefix) == 0) {
            const std::string encoded =
                target.substr(kPrefix.size(), target.find_first_of("?#", kPrefix.size()) - kPrefix.size());
            if (auto decoded = asset_scope::percent_decode(encoded)) file = asset_scope::resolve(media_root, *decoded);
        }
        // Set before the 404 branch so that both outcomes carry it.
        res.set_header("Access-Control-Allow-Origin", app_context::kOrigin);
        std::error_code ec;
        if (file) static_cast<void>(fs::file_size(*file, ec));  // a file it cannot read is not there
        if (!file || ec) {
            res.status = 404;
            res.set_content("not found", "text/plain; charset=utf-8");
            return;
        }
        stream_media_file(media_root, *file, req, res);
    }
};

MediaProxy::MediaProxy(fs::path media_root) : impl_(std::make_unique<Impl>()) {
    impl_->media_root = std::move(media_root);
    auto& server = impl_->server;
    // Runs before routing, so no file is looked up for a request without the secret. The
    // connection is vouched for only once the credentials match; if either step fails, the 407
    // challenge is what makes WebKit emit "authenticate".
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (impl_->authorised(req) && GuardedHttpServer::vouch_for_current_connection())
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 407;
        res.set_header("Proxy-Authenticate", "Basic realm=\"velmora\"");
        return httplib::Server::HandlerResponse::Handled;
    });
    server.Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) { impl_->serve(req, res); });
    server.set_payload_max_length(0);  // media is only read: no request carries a body
    refuse_port_sharing(server);       // no other process may take part of the page's media requests
    // Bound here rather than on the thread, so the port is settled when the constructor returns; a
    // failed bind leaves it at -1.
    impl_->port = server.bind_to_any_port("127.0.0.1");
    impl_->thread = std::thread([this] { impl_->server.serve(); });
}

int MediaProxy::port() const { return impl_->port; }

MediaProxy::~MediaProxy() {
    // Halting comes first: the thread is inside serve(), and joining it before that would wait
    // forever.
    impl_->server.halt();
    if (impl_->thread.joinable()) impl_->thread.join();
}

namespace {
gboolean answer_proxy(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
    const auto* impl = static_cast<const std::pair<std::string, int>*>(data);
    // The secret is given only to a proxy challenge from this very host and port, never to a web
    // site that asks for a password.
    if (webkit_authentication_request_is_for_proxy(request) &&
        std::string(webkit_authentication_request_get_host(request)) == "127.0.0.1" &&
        static_cast<int>(webkit_authentication_request_get_port(request)) == impl->second) {
        WebKitCredential* credential =
            webkit_credential_new(kUser, impl->first.c_str(), WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
        webkit_authentication_request_authenticate(request, credential);
        webkit_credential_free(credential);
    } else {
        webkit_authentication_request_cancel(request);  // the application asks for no other credentials
    }
    return TRUE;
}
}  // namespace

void MediaProxy::attach(WebKitWebsiteDataManager* manager, WebKitWebView* view,
                        const std::vector<std::string>& direct_origins) {
    if (impl_->port <= 0) return;  // no loopback port: stored media plays no video, nothing else changes
    std::vector<std::string> hosts;
    for (const auto& origin : direct_origins) {
        GUri* uri = g_uri_parse(origin.c_str(), G_URI_FLAGS_NONE, nullptr);
        if (uri && g_uri_get_host(uri)) hosts.emplace_back(g_uri_get_host(uri));
        if (uri) g_uri_unref(uri);
    }
    // These pointers borrow from `hosts`, which must be complete by now: growing it could move the
    // strings. WebKit expects the array to end with a null.
    std::vector<const char*> ignore;
    for (const auto& h : hosts) ignore.push_back(h.c_str());
    ignore.push_back(nullptr);
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(nullptr, ignore.data());
    const std::string proxy = "http://127.0.0.1:" + std::to_string(impl_->port);
    webkit_network_proxy_settings_add_proxy_for_scheme(settings, "http", proxy.c_str());
    webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
    // The handler owns a copy of the secret and port, freed when the signal is disconnected or the
    // view goes, so it does not depend on this object's lifetime.
    auto* credentials = new std::pair<std::string, int>(impl_->secret, impl_->port);
    g_signal_connect_data(
        view, "authenticate", G_CALLBACK(answer_proxy), credentials,
        [](gpointer d, GClosure*) { delete static_cast<std::pair<std::string, int>*>(d); }, GConnectFlags(0));
}

}  // namespace velmora
