/*
 * Registers three URI schemes on the web context and answers each from its own source: embedded
 * assets and cutout files, the command dispatchers, or the media directory. UI and asset requests
 * are finished before their handler returns, with file bodies read from a stream afterwards. A
 * command is only handed over there; its request is kept alive until the outcome arrives and is
 * then finished on the GTK thread. The handlers share the configuration, whose list of origins
 * must not be empty, since its first entry is the fallback for the CORS header.
 */
#include "shell/desktop/schemes.h"

#include "app/arguments_body.h"
#include "core/field_limits.h"
#include "shell/asset_scope.h"
#include "shell/cutout_files.h"
#include "shell/desktop/range_stream.h"
#include "shell/desktop/scheme_response.h"
#include "shell/desktop/ui_thread.h"
#include "shell/embedded_assets.h"
#include "shell/facilities/app_context.h"
#include "shell/facilities/byte_range.h"
#include "shell/facilities/navigation.h"
#include "shell/facilities/reply.h"
#include "shell/media_type.h"

#include <algorithm>

namespace velmora {

using scheme_response::finish;
using scheme_response::finish_text;
using scheme_response::Headers;

namespace {
constexpr const char* kText = "text/plain; charset=utf-8";
constexpr size_t kMaxArguments = field_limits::kRequestBodyBytes;  // as `velmora serve` accepts

// A request without a method counts as GET, so the handlers can compare strings without a null
// check.
std::string method_of(WebKitURISchemeRequest* request) {
    const char* m = webkit_uri_scheme_request_get_http_method(request);
    return m ? m : "GET";
}

// The whole request body; none when it is larger than the channel accepts.
std::optional<std::string> body_of(WebKitURISchemeRequest* request) {
    std::string body;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    // A request without a body yields an empty string, not nullopt, which is kept for a body that
    // is too large.
    if (!stream) return body;
    char buffer[1 << 16];
    for (;;) {
        const gssize got = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
        if (got <= 0) break;
        body.append(buffer, static_cast<size_t>(got));
        // Checked after each chunk, so an oversized body is dropped at most one 64 KiB buffer past
        // the limit instead of being collected whole. A body of exactly kMaxArguments bytes still
        // passes.
        if (body.size() > kMaxArguments) {
            g_object_unref(stream);
            return std::nullopt;
        }
    }
    g_object_unref(stream);
    return body;
}
}  // namespace

Schemes::Schemes(WebKitWebContext* context, const Dispatcher& dispatcher, facilities::Shell& shell, Config config)
    : dispatcher_(dispatcher), shell_(shell), config_(std::move(config)) {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // The secure mark keeps these schemes from being treated as mixed content. The CORS mark lets
    // a page of one scheme fetch from another, as the velmora page does when it posts to ipc; the
    // handlers' Access-Control headers then decide.
    for (const char* scheme : {"velmora", "ipc", "asset"}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    // WebKit keeps the bare `this` pointer with no destroy notifier, so this object must outlive
    // any request the context can still deliver.
    webkit_web_context_register_uri_scheme(context, "velmora", serve_ui, this, nullptr);
    webkit_web_context_register_uri_scheme(context, "ipc", serve_channel, this, nullptr);
    webkit_web_context_register_uri_scheme(context, "asset", serve_asset, this, nullptr);
}

void Schemes::serve_ui(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Schemes*>(data);
    const std::string method = method_of(request);
    if (method != "GET" && method != "HEAD") return finish_text(request, 405, kText, {}, "method not allowed");
    const char* path = webkit_uri_scheme_request_get_path(request);
    // Both the URI's origin and a non-null path are needed; every lookup below depends on this
    // flag, so a velmora URI with another host ends in the 404.
    const bool own_origin =
        navigation::origin_of(webkit_uri_scheme_request_get_uri(request)) == app_context::kOrigin && path;
    // Cutout files are tested first because they are read from disk, not from the embedded table.
    if (own_origin && std::string_view(path).substr(0, cutout_files::kUrlPrefix.size()) == cutout_files::kUrlPrefix)
        return serve_cutout_file(request, path, method == "HEAD");
    auto asset = own_origin ? embedded::find(path) : std::nullopt;
    if (!asset) return finish_text(request, 404, kText, {}, "not found");
    // The assets are stored gzip-compressed and are inflated for each GET. HEAD gets the same
    // status and headers but skips the inflating.
    finish_text(request, 200, std::string(asset->mime),
                {{"Content-Security-Policy", self->config_.policy},
                 {"Cross-Origin-Opener-Policy", app_context::kOpenerPolicy},
                 {"Cross-Origin-Embedder-Policy", app_context::kEmbedderPolicy},
                 {"Cache-Control", "no-cache"}},
                method == "HEAD" ? std::string() : embedded::inflate(asset->gzip_bytes));
}

void Schemes::serve_cutout_file(WebKitURISchemeRequest* request, const char* path, bool head_only) {
    // An unresolved path and a file that cannot be opened both leave `in` null and give the same
    // 404.
    const auto file = cutout_files::resolve(cutout_files::directory(), path);
    GFile* gfile = file ? g_file_new_for_path(file->c_str()) : nullptr;
    GFileInputStream* in = gfile ? g_file_read(gfile, nullptr, nullptr) : nullptr;
    if (gfile) g_object_unref(gfile);
    if (!in) return finish_text(request, 404, kText, {}, "not found");
    std::error_code ec;
    const auto size = static_cast<gint64>(std::filesystem::file_size(*file, ec));
    Headers headers = {{"Content-Length", std::to_string(size)}, {"Cache-Control", "no-cache"}};
    // The header still carries the file's size, while the body sent for HEAD is empty.
    if (head_only) {
        g_object_unref(in);
        return finish_text(request, 200, cutout_files::content_type(*file), headers, "");
    }
    finish(request, 200, cutout_files::content_type(*file), headers, G_INPUT_STREAM(in), size);
}

void Schemes::serve_channel(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Schemes*>(data);
    const auto& origins = self->config_.origins;
    // Origin may be absent, and that alone does not refuse the request; the web view check below
    // must pass in either case.
    const auto origin = scheme_response::header(request, "Origin");
    const bool known_origin = origin && std::find(origins.begin(), origins.end(), *origin) != origins.end();
    // A known origin is echoed back, since the header can name just one. An unknown one gets the
    // first configured origin, which does not match it, so the page cannot read the refusal.
    Headers cors = {{"Access-Control-Allow-Origin", known_origin ? *origin : origins.front()}};
    // Stands before the method check so that preflights are held to the same rule as commands.
    if ((origin && !known_origin) || !self->config_.accepts_channel(webkit_uri_scheme_request_get_web_view(request)))
        return finish_text(request, 403, kText, cors, "the command channel answers only the application's own page");

    const std::string method = method_of(request);
    // A JSON content type and the X-Velmora-Ipc header make the browser send this preflight before
    // the POST.
    if (method == "OPTIONS") {
        cors.emplace_back("Access-Control-Allow-Methods", "POST");
        cors.emplace_back("Access-Control-Allow-Headers", "Content-Type, X-Velmora-Ipc");
        return finish_text(request, 204, kText, cors, "");
    }
    if (method != "POST") return finish_text(request, 405, kText, cors, "commands are posted");

    auto body = body_of(request);
    if (!body) return finish_text(request, 400, kText, cors, "the arguments are too large");
    ArgumentsBody read = read_arguments_body(*body);
    if (!read.arguments) return finish_text(request, 400, kText, cors, read.rejection);
    Json arguments = std::move(*read.arguments);

    const char* path = webkit_uri_scheme_request_get_path(request);
    // Drops the leading slash: "/name" becomes "name". A null path becomes an empty name, which is
    // still passed to the dispatcher.
    std::string name = path && *path == '/' ? path + 1 : (path ? path : "");
    // The command may finish long after this handler returns, so the request needs a reference of
    // its own. The posted job releases it, which means `reply` must be called exactly once for
    // each request.
    g_object_ref(request);
    auto reply = [request, cors](Outcome outcome) {
        // Answers come from worker threads; the request is finished on the GTK thread.
        ui_thread::post([request, cors, outcome = std::move(outcome)] {
            const channel::Reply r = channel::reply_for(outcome);
            finish_text(request, r.status, r.content_type, cors, r.body);
            g_object_unref(request);
        });
    };
    constexpr std::string_view facility = "__shell/";
    // "__shell/name" goes to the shell as "name"; other names go to the dispatcher unchanged.
    // Searching from position 0 only makes rfind a plain prefix test.
    if (name.rfind(facility, 0) == 0) self->shell_.dispatch(name.substr(facility.size()), std::move(arguments), reply);
    else self->dispatcher_.dispatch(name, std::move(arguments), reply);
}

void Schemes::serve_asset(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Schemes*>(data);
    Headers headers = {{"Access-Control-Allow-Origin", self->config_.origins.front()}};
    const std::string method = method_of(request);
    if (method == "OPTIONS") {  // the preflight of a page's own ranged fetch
        headers.emplace_back("Access-Control-Allow-Methods", "GET, HEAD");
        headers.emplace_back("Access-Control-Allow-Headers", "Range");
        return finish_text(request, 204, kText, headers, "");
    }
    if (method != "GET" && method != "HEAD") return finish_text(request, 405, kText, headers, "method not allowed");

    // The path travels percent-encoded after the host; it is decoded exactly once.
    constexpr std::string_view prefix = "asset://localhost/";
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    std::optional<std::filesystem::path> file;
    if (uri.rfind(prefix, 0) == 0) {
        const std::string encoded = uri.substr(prefix.size(), uri.find_first_of("?#", prefix.size()) - prefix.size());
        if (auto decoded = asset_scope::percent_decode(encoded))
            file = asset_scope::resolve(self->config_.media_root, *decoded);
    }
    GError* error = nullptr;
    GFile* gfile = file ? g_file_new_for_path(file->c_str()) : nullptr;
    GFileInputStream* in = gfile ? g_file_read(gfile, nullptr, &error) : nullptr;
    if (gfile) g_object_unref(gfile);
    // A foreign host, a failed decode, a path the scope does not resolve and a failed open all end
    // here, so the page cannot tell them apart.
    if (!in) {
        if (error) g_error_free(error);
        return finish_text(request, 404, kText, headers, "not found");
    }

    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(*file, ec);
    const auto wanted = byte_range::parse(scheme_response::header(request, "Range"), size);
    headers.emplace_back("Accept-Ranges", "bytes");
    // Without this the page's own fetch could not read these two headers across origins.
    headers.emplace_back("Access-Control-Expose-Headers", "Content-Range, Accept-Ranges");
    if (wanted.kind == byte_range::Kind::Unsatisfiable) {
        g_object_unref(in);
        headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return finish_text(request, 416, kText, headers, "");
    }
    const bool partial = wanted.kind == byte_range::Kind::Partial;
    // For "bytes=200-499" of a 1000-byte file, first is 200, length is 300 and the header reads
    // "bytes 200-499/1000". Without a usable range the whole file is sent with status 200.
    const uint64_t first = partial ? wanted.range.first : 0;
    const uint64_t length = partial ? wanted.range.length() : size;
    if (partial)
        headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                  std::to_string(wanted.range.last) + "/" + std::to_string(size));
    const int status = partial ? 206 : 200;
    headers.emplace_back("Content-Length", std::to_string(length));
    if (method == "HEAD") {
        g_object_unref(in);
        return finish_text(request, status, media_type_of(*file), headers, "");
    }
    // The seek must come before the wrapping below, because the range stream counts bytes from the
    // current position.
    if (first > 0 && !g_seekable_seek(G_SEEKABLE(in), static_cast<goffset>(first), G_SEEK_SET, nullptr, nullptr)) {
        g_object_unref(in);
        return finish_text(request, 404, kText, headers, "not found");
    }
    // In that example 200 + 300 is less than 1000, so the stream is cut at 300 bytes. "bytes=200-"
    // reaches the end of the file and needs no cut. Either branch takes a reference of its own, so
    // `in` is released once afterwards.
    GInputStream* body =
        first + length < size ? range_stream_new(G_INPUT_STREAM(in), length) : G_INPUT_STREAM(g_object_ref(in));
    g_object_unref(in);
    finish(request, status, media_type_of(*file), headers, body, static_cast<gint64>(length));
}

}  // namespace velmora
