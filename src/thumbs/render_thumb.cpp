// velmora-thumbs: the image thumbnailer and scaler, a module loaded on first use so the
// application starts without libvips and its many codec libraries.
#include "thumbs/thumb_module.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vips/vips8>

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

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

int scaled(int side, double factor) { return std::max(1, static_cast<int>(std::lround(side * factor))); }

// `source` shrunk on load to exactly `width` × `height`, pixels as stored (no turn by EXIF
// orientation, which stays in the metadata of a copy).
vips::VImage shrunk(const char* source, int width, int height, bool keep_orientation) {
    return vips::VImage::thumbnail(source, width,
                                   vips::VImage::option()
                                       ->set("height", height)
                                       ->set("size", VIPS_SIZE_FORCE)
                                       ->set("no_rotate", keep_orientation));
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int velmora_render_thumb(const char* source, const char* family,
                                                                           const char* destination) {
    try {
        ensure_vips();
        // libvips names its loaders "VipsForeignLoadJpegFile", "VipsForeignLoadPngFile", ...;
        // the data must be of the family its extension promises.
        const char* found = vips_foreign_find_load(source);
        if (!found || lower(found).find(family) == std::string::npos) {
            vips_error_clear();
            return 0;
        }
        // Header only: decoding happens once, shrinking on load where the format allows.
        auto header = vips::VImage::new_from_file(source, vips::VImage::option()->set("access", "sequential"));
        const int w = header.width(), h = header.height();
        const double factor = std::min(static_cast<double>(kThumbBox) / w, static_cast<double>(kThumbBox) / h);
        auto thumb = shrunk(source, scaled(w, factor), scaled(h, factor), false);
        thumb = thumb.colourspace(VIPS_INTERPRETATION_sRGB);
        if (thumb.has_alpha()) thumb = thumb.flatten();
        thumb = thumb.cast(VIPS_FORMAT_UCHAR);
        thumb.jpegsave(destination, vips::VImage::option()->set("Q", kJpegQuality)->set("strip", true));
        return 1;
    } catch (const std::exception&) {
        vips_error_clear();
        return 0;
    }
}

extern "C" __attribute__((visibility("default"))) const char* velmora_fit_image(const char* source, int max_side,
                                                                                const char* destination_stem) {
    try {
        ensure_vips();
        const char* found = vips_foreign_find_load(source);
        if (!found) {
            vips_error_clear();
            return nullptr;
        }
        const std::string loader = lower(found);
        auto header = vips::VImage::new_from_file(source, vips::VImage::option()->set("access", "sequential"));
        const int w = header.width(), h = header.height();
        if (std::max(w, h) <= max_side) return "";
        const double factor = static_cast<double>(max_side) / std::max(w, h);
        auto copy = shrunk(source, scaled(w, factor), scaled(h, factor), true);
        const std::string stem = destination_stem;
        if (loader.find("jpeg") != std::string::npos) {
            copy.jpegsave((stem + ".jpg").c_str(), vips::VImage::option()->set("Q", 92));
            return ".jpg";
        }
        if (loader.find("webp") != std::string::npos) {
            copy.webpsave((stem + ".webp").c_str(), vips::VImage::option()->set("Q", 92));
            return ".webp";
        }
        copy.pngsave((stem + ".png").c_str());
        return ".png";
    } catch (const std::exception&) {
        vips_error_clear();
        return nullptr;
    }
}
