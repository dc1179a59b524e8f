#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The front end compiled into the executable, each file gzip-compressed.
struct EmbeddedAsset {
    std::string_view gzip_bytes;
    std::string_view mime;
};

namespace embedded {
// Looks up "/index.html", "/assets/app.js", ...; "/" means "/index.html".
std::optional<EmbeddedAsset> find(std::string_view path);
// The plain bytes of an asset (for transports that cannot send gzip).
std::string inflate(std::string_view gzip_bytes);
}  // namespace embedded

}  // namespace velmora
