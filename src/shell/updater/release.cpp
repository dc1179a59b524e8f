/*
 * Builds the update query and interprets the server's reply. fill_endpoint() produces the URL, and
 * read_release() turns status and body into a Release, an empty result when there is nothing
 * newer, or an UpdateError when the reply is unusable. transport_allowed() is the rule on URLs
 * that the download code applies before it opens a connection.
 */
#include "shell/updater/release.h"

#include "core/json.h"
#include "core/json_depth.h"
#include "shell/updater/version.h"

#include <glib.h>
#include <sys/utsname.h>

namespace velmora::updater {
namespace {
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a value that contains the placeholder cannot
    // loop forever. from must not be empty, since an empty match would be found again without end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::optional<std::string> optional_text(const Json& object, const char* key) {
    auto it = object.find(key);
    // An explicit null is treated like a missing key, while a value of another type is an error.
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw UpdateError(std::string("the update server's answer has a non-text \"") + key + "\"");
    return it->get<std::string>();
}

std::string required_text(const Json& object, const char* key, std::string_view where) {
    auto value = optional_text(object, key);
    // An empty string is as useless as a missing one and is refused with the same message.
    if (!value || value->empty())
        throw UpdateError(std::string("the update server's answer lacks \"") + key + "\"" + std::string(where));
    return *value;
}
}  // namespace

std::string fill_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                          std::string_view current_version) {
    std::string url(endpoint);
    // With linux, x86_64 and 1.4.0, "/{{target}}/{{arch}}/{{current_version}}" becomes
    // "/linux/x86_64/1.4.0".
    replace_all(url, "{{target}}", target);
    replace_all(url, "{{arch}}", arch);
    replace_all(url, "{{current_version}}", current_version);
    return url;
}

std::string machine_arch() {
    struct utsname u {};
    // Failure gives a placeholder name instead of throwing, so a Config can still be built.
    if (::uname(&u) != 0) return "unknown";
    const std::string m = u.machine;
    if (m == "arm64") return "aarch64";
    if (m == "amd64") return "x86_64";
    return m;
}

std::optional<Release> read_release(long status, std::string_view body, std::string_view platform,
                                    std::string_view current_version) {
    if (status == 204) return std::nullopt;
    if (status < 200 || status >= 300)
        throw UpdateError("Could not fetch a valid release JSON from the remote (HTTP " + std::to_string(status) + ")");
    const Json doc = parse_json_bounded(body);
    if (doc.is_discarded() || !doc.is_object()) throw UpdateError("the update server's answer is not a JSON object");
    Release r;
    r.version = required_text(doc, "version", "");
    const auto offered = parse_version(r.version);
    if (!offered) throw UpdateError("the update server offers \"" + r.version + "\", which is not a semantic version");
    const auto running = parse_version(current_version);
    if (!running)
        throw UpdateError("the running version \"" + std::string(current_version) + "\" is not a semantic version");
    r.notes = optional_text(doc, "notes");
    r.date = optional_text(doc, "pub_date");
    // Points at the object that holds url and signature. It starts as the whole document and moves
    // to the platform's entry when "platforms" is present, in which case top-level values are
    // ignored.
    const Json* entry = &doc;
    std::string where;
    if (auto platforms = doc.find("platforms"); platforms != doc.end()) {
        auto it = platforms->is_object() ? platforms->find(std::string(platform)) : platforms->end();
        if (!platforms->is_object() || it == platforms->end() || !it->is_object())
            throw UpdateError("the update server's answer has no entry for the platform " + std::string(platform));
        entry = &*it;
        where = " for the platform " + std::string(platform);
    }
    r.url = required_text(*entry, "url", where);
    r.signature = required_text(*entry, "signature", where);
    // Compared last, so a malformed document is reported even when its version is not newer. With
    // 1.4.0 running, an offer of 1.4.0 gives none and 1.5.0-beta.1 is returned.
    if (compare(*offered, *running) <= 0) return std::nullopt;
    return r;
}

bool transport_allowed(std::string_view url) {
    GUri* uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return false;
    // Scheme and host belong to uri, so they are copied before it is released.
    const std::string scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const std::string h = host ? host : "";
    g_uri_unref(uri);
    if (h.empty()) return false;
    if (scheme == "https") return true;
    // The host must match in full, so "localhost.example" does not pass.
    return scheme == "http" && (h == "127.0.0.1" || h == "localhost" || h == "::1" || h == "[::1]");
}
}  // namespace velmora::updater
