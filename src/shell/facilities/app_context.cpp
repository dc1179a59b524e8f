/*
 * Composes the content security policy and the updater configuration from values fixed at build
 * time. The policy functions only join text, so every host must already be a valid source when it
 * reaches them. hosts_for_service widens the built-in hosts for one page, and its result is meant
 * to be fed to either policy function.
 */
#include "shell/facilities/app_context.h"

#include "shell/updater/minisign.h"

#include <algorithm>
#include <regex>

namespace velmora {

// Deployment values, set by the build options of src/shell/desktop/CMakeLists.txt.
#if !defined(VELMORA_MEDIA_ORIGIN) || !defined(VELMORA_CUTOUT_CDN) || !defined(VELMORA_CUTOUT_DOMAIN) || \
    !defined(VELMORA_UPDATE_ENDPOINT) || !defined(VELMORA_UPDATE_PUBKEY)
#error "the application context needs its build options (see src/shell/desktop/CMakeLists.txt)"
#endif

namespace app_context {

std::string content_security_policy(const PolicyHosts& h) {
    const std::string media = " " + h.media;
    return "default-src 'self'; "
           "img-src 'self' asset: http://asset.localhost data: blob:" +
           media +
           "; "
           "media-src 'self' asset: http://asset.localhost" +
           media +
           "; "
           "script-src 'self' 'wasm-unsafe-eval' blob:; "
           "worker-src 'self' blob:; "
           "connect-src 'self' ipc: http://ipc.localhost" +
           media + " " + h.cutout_cdn + " https://*." + h.cutout_domain +
           " blob: data:; "
           "style-src 'self' 'unsafe-inline'";
}

// The base policy ends without a semicolon, so the separator has to be added here.
std::string served_content_security_policy(const PolicyHosts& h) {
    return content_security_policy(h) + "; frame-ancestors 'none'";
}

const PolicyHosts& built_in_hosts() {
    static const PolicyHosts hosts{VELMORA_MEDIA_ORIGIN, VELMORA_CUTOUT_CDN, VELMORA_CUTOUT_DOMAIN};
    return hosts;
}

PolicyHosts hosts_for_service(std::string_view service_url) {
    // Strict on purpose: the origin goes into a header, so no character may end a source or a directive.
    static const std::regex plain_origin(R"(^(https?://[A-Za-z0-9.-]+(:[0-9]{1,5})?)(/.*)?$)", std::regex::icase);
    // Works on a copy, so the shared built-in hosts stay as they are.
    PolicyHosts hosts = built_in_hosts();
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_match(service_url.begin(), service_url.end(), match, plain_origin)) return hosts;
    std::string origin = match[1].str();
    std::transform(origin.begin(), origin.end(), origin.begin(), [](unsigned char c) { return std::tolower(c); });
    if (origin != hosts.media) hosts.media += " " + origin;
    return hosts;
}

updater::Config updater_config(const std::filesystem::path& app_dir) {
    updater::Config config;
    config.endpoint = VELMORA_UPDATE_ENDPOINT;
    config.public_key = VELMORA_UPDATE_PUBKEY;
    config.current_version = kVersion;
    config.app_dir = app_dir;
    // The parsed key is dropped; parsing here only makes a bad key fail while the configuration is
    // built. An empty key skips the check.
    if (!config.public_key.empty()) {
        try {
            minisign::parse_public_key(config.public_key);
        } catch (const minisign::Error& e) {
            throw std::runtime_error(std::string("the built-in update key is unusable: ") + e.what());
        }
    }
    return config;
}
}  // namespace app_context

}  // namespace velmora
