#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora::updater {

// Any failure of a check, download or installation; the text is shown to the user.
struct UpdateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The release the update server offers for this platform.
struct Release {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> date;
    std::string url;
    std::string signature;  // base64 of the ".minisig" file
};

// The endpoint with its {{target}}, {{arch}} and {{current_version}} placeholders filled.
std::string fill_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                          std::string_view current_version);

// The processor name as the update server knows it ("x86_64", "aarch64", ...).
std::string machine_arch();

// Reads the update server's answer: none for 204 or a version not above the running one,
// the release otherwise. The platform entry is "<target>-<arch>" under "platforms", or
// "url" and "signature" at the top level.
std::optional<Release> read_release(long status, std::string_view body, std::string_view platform,
                                    std::string_view current_version);

// Updates travel over HTTPS; plain HTTP only to this machine's own loopback address.
bool transport_allowed(std::string_view url);
}  // namespace velmora::updater
