#include "core/text.h"
#include "db/ids.h"
#include "media/media_store.h"
#include <vips/vips8>
#include <cmath>
#include <mutex>

namespace fs = std::filesystem;

namespace {
constexpr int kThumbBox = 512;
constexpr int kJpegQuality = 75;

void ensure_vips() {
    static std::once_flag once;
    std::call_once(once, [] {
        VIPS_INIT("velmora");
        vips_cache_set_max(0);  // each image is read once; caching only costs memory
        // Two workers keep a large photo's thumbnail quick while bounding the buffers held at once.
        vips_concurrency_set(2);
    });
}

// The loader family an extension promises (libvips names loaders "VipsForeignLoadJpegFile",
// "VipsForeignLoadPngFile", ...); the data must match it.
const char* loader_for(const std::string& ext) {
    if (ext == "jpg" || ext == "jpeg") return "jpeg";
    if (ext == "png") return "png";
    if (ext == "webp") return "webp";
    if (ext == "gif") return "gif";
    if (ext == "tif" || ext == "tiff") return "tiff";
    return nullptr;
}

int scaled(int side, double factor) { return std::max(1, static_cast<int>(std::lround(side * factor))); }
}  // namespace

std::optional<std::string> MediaStore::make_image_thumb(std::string_view relative) const {
    try {
        ensure_vips();
        const fs::path source = resolve(relative);
        std::string ext = text::to_lower_ascii(source.extension().string());
        if (!ext.empty()) ext.erase(0, 1);
        const char* expected = loader_for(ext);
        const char* found = vips_foreign_find_load(source.c_str());
        if (!expected || !found || text::to_lower_ascii(found).find(expected) == std::string::npos) {
            vips_error_clear();
            return std::nullopt;
        }
        // Header only: decoding happens once, shrinking on load where the format allows.
        auto header = vips::VImage::new_from_file(source.c_str(), vips::VImage::option()->set("access", "sequential"));
        const int w = header.width(), h = header.height();
        const double factor = std::min(static_cast<double>(kThumbBox) / w, static_cast<double>(kThumbBox) / h);
        auto thumb = vips::VImage::thumbnail(source.c_str(), scaled(w, factor),
                                             vips::VImage::option()
                                                 ->set("height", scaled(h, factor))
                                                 ->set("size", VIPS_SIZE_FORCE));
        thumb = thumb.colourspace(VIPS_INTERPRETATION_sRGB);
        if (thumb.has_alpha()) thumb = thumb.flatten();
        thumb = thumb.cast(VIPS_FORMAT_UCHAR);

        const fs::path dir = root() / "thumbs";
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) return std::nullopt;
        const std::string rel = "thumbs/" + db::new_id() + ".jpg";
        thumb.jpegsave((root() / rel).c_str(), vips::VImage::option()->set("Q", kJpegQuality)->set("strip", true));
        return rel;
    } catch (const std::exception&) {
        vips_error_clear();
        return std::nullopt;
    }
}
