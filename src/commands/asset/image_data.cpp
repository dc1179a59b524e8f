#include "cloud/base64.h"
#include "commands/asset/asset_commands.h"
#include "core/file_bytes.h"
#include "core/path_guard.h"
#include "core/private_temp_dir.h"
#include "media/image_fit.h"
#include "services/cloud_settings.h"

#include <array>

namespace velmora {

namespace {
constexpr uintmax_t kMaxLocalImageBytes = uintmax_t{64} << 20;
// The longest side an uploaded image may have; a longer one goes as a scaled copy.
constexpr int kUploadMaxSide = 4096;

// PNG, JPEG, WebP or GIF by their first bytes: the page shows the answer as an image.
bool looks_like_image(std::string_view head) {
    return head.starts_with("\x89PNG\r\n\x1a\n") || head.starts_with("\xFF\xD8\xFF") || head.starts_with("GIF87a") ||
           head.starts_with("GIF89a") || (head.starts_with("RIFF") && head.size() >= 12 && head.substr(8, 4) == "WEBP");
}
}  // namespace

OJson read_local_image(const std::string& path) {
    const auto file = path_guard::check_source(path);
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (!ec && size > kMaxLocalImageBytes) throw AppError::param("image is larger than 64 MiB: " + path);
    std::string bytes = read_whole_file(file, kMaxLocalImageBytes);
    if (!looks_like_image(bytes)) throw AppError::param("not a PNG, JPEG, WebP or GIF image: " + path);
    return cloud::base64_encode(bytes);
}

OJson fetch_image_data(AppState& app, const std::string& url) {
    if (url.starts_with("http")) return cloud::base64_encode(settings::cloud_client(*app.pool).download(url));
    // A stored reference names a file of the media directory and nothing outside it.
    return cloud::base64_encode(read_whole_file(app.media_store->resolve_inside(url)));
}

OJson upload_image_cloud(AppState& app, const std::string& file_path) {
    const auto file = path_guard::check_source(file_path);
    // The copy keeps the file's name (with its type's extension): the cloud shows it.
    const PrivateTempDir scratch(kUploadDirPrefix);
    const auto copy = media::scaled_copy(file, kUploadMaxSide, scratch.path() / file.stem());
    return settings::cloud_client(*app.pool).upload_image(copy.value_or(file));
}

}  // namespace velmora
