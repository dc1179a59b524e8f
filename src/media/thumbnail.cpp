/*
 * Makes smaller copies of images through entry points looked up by name in a separate module. Both
 * public functions report failure as none: one places a JPEG under the media root and returns its
 * relative path, the other writes beside a stem chosen by the caller.
 */
#include "core/program_files.h"
#include "core/text.h"
#include "db/ids.h"
#include "media/image_fit.h"
#include "media/media_store.h"
#include "thumbs/thumb_module.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {
// One of the thumbnailer module's entry points, declared in thumbs/thumb_module.h; null without
// the module, so images simply get no thumbnail.
template <typename Entry>
Entry thumbs_entry(const char* name) {
    try {
        return reinterpret_cast<Entry>(program_files::module_entry("velmora-thumbs.so", name));
    } catch (const std::exception&) { return nullptr; }
}

// The loader family an extension promises; the data must match it.
const char* loader_for(const std::string& ext) {
    if (ext == "jpg" || ext == "jpeg") return "jpeg";
    if (ext == "png") return "png";
    if (ext == "webp") return "webp";
    if (ext == "gif") return "gif";
    if (ext == "tif" || ext == "tiff") return "tiff";
    return nullptr;
}
}  // namespace

std::optional<std::string> MediaStore::make_image_thumb(std::string_view relative) const {
    try {
        const fs::path source = resolve(relative);
        std::string ext = text::to_lower_ascii(source.extension().string());
        // The extension keeps its dot, so ".JPG" becomes ".jpg" and then "jpg", the form
        // loader_for compares.
        if (!ext.empty()) ext.erase(0, 1);
        const char* family = loader_for(ext);
        const auto render = thumbs_entry<decltype(&velmora_render_thumb)>("velmora_render_thumb");
        // Checked before the directory is made, so an unsupported extension leaves nothing on
        // disk.
        if (!family || !render) return std::nullopt;

        const fs::path dir = root() / "thumbs";
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) return std::nullopt;
        // Each call takes a new id, so a second thumbnail of the same image does not reuse the
        // first one's name.
        const std::string rel = "thumbs/" + db::new_id() + ".jpg";
        if (!render(source.c_str(), family, (root() / rel).c_str())) return std::nullopt;
        return rel;
    } catch (const std::exception&) { return std::nullopt; }
}

std::optional<fs::path> media::scaled_copy(const fs::path& source, int max_side, const fs::path& destination_stem) {
    const auto fit = thumbs_entry<decltype(&velmora_fit_image)>("velmora_fit_image");
    const char* suffix = fit ? fit(source.c_str(), max_side, destination_stem.c_str()) : nullptr;
    if (!suffix || !*suffix) return std::nullopt;
    // The module decides the suffix. It is appended, not swapped in, so a stem "a.b" with ".png"
    // gives "a.b.png" and keeps its own dot.
    return fs::path(destination_stem.string() + suffix);
}

}  // namespace velmora
