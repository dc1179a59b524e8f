#pragma once
#include "shell/updater/updater.h"

#include <string>

// The built-in configuration the desktop shell starts from: identity, origin, content
// security policy and self-update settings. Fixed at build time.
namespace velmora::app_context {
inline constexpr const char* kIdentifier = "ai.velmora.desktop";
inline constexpr const char* kProductName = "Velmora";
inline constexpr const char* kWindowTitle = "Velmora · 星澜影坊";
inline constexpr const char* kVersion = VELMORA_VERSION;
// The application's own origin; local storage is kept per origin, so it never changes.
inline constexpr const char* kOrigin = "velmora://localhost";

// The outside hosts the policy names, as origins ("https://cdn.example.com").
struct PolicyHosts {
    std::string media;          // the media CDN serving generated images and videos (origins, space-separated)
    std::string cutout_cdn;     // the background-removal vendor's CDN
    std::string cutout_domain;  // the vendor's domain; every subdomain of it over https
};

// Cross-origin isolation of the page, which lets the cutout runtime share memory with its
// threads. "credentialless" (not "require-corp") keeps the cloud's remote images loading
// without their host having to opt in; an engine that does not know it isolates nothing.
inline constexpr const char* kOpenerPolicy = "same-origin";
inline constexpr const char* kEmbedderPolicy = "credentialless";

// The one content security policy of the window.
std::string content_security_policy(const PolicyHosts& hosts);
// The same policy for the pages `velmora serve` hands to a browser, where any other site
// could try to frame them: it also forbids every frame ancestor.
std::string served_content_security_policy(const PolicyHosts& hosts);

// The hosts and the update settings this build was configured with.
const PolicyHosts& built_in_hosts();
// The built-in hosts for a page whose cloud service is `service_url` (the "server_base_url"
// setting): a service other than the built-in one, such as a stand-in, serves its media from
// its own origin, which then joins the media hosts. A URL that is no plain http(s) origin adds nothing.
PolicyHosts hosts_for_service(std::string_view service_url);
// Throws std::runtime_error when the configured update key cannot be read.
updater::Config updater_config(const std::filesystem::path& app_dir);
}  // namespace velmora::app_context
