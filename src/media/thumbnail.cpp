#include "core/text.h"
#include "db/ids.h"
#include "media/media_store.h"
#include "core/executables.h"
#include "thumbs/thumb_module.h"
#include <dlfcn.h>
#include <mutex>

namespace fs = std::filesystem;

namespace {
using RenderThumb = decltype(&velmora_render_thumb);

// The thumbnailer module, loaded once: beside the executable, else where the build put it.
RenderThumb render_thumb() {
    static RenderThumb render = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        for (const fs::path& dir : {executables::program_path().parent_path(), fs::path(VELMORA_MODULE_DIR)}) {
            void* module = ::dlopen((dir / "velmora-thumbs.so").c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) continue;
            render = reinterpret_cast<RenderThumb>(::dlsym(module, "velmora_render_thumb"));
            if (render) return;
        }
    });
    return render;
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
        if (!ext.empty()) ext.erase(0, 1);
        const char* family = loader_for(ext);
        const RenderThumb render = render_thumb();
        if (!family || !render) return std::nullopt;

        const fs::path dir = root() / "thumbs";
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) return std::nullopt;
        const std::string rel = "thumbs/" + db::new_id() + ".jpg";
        if (!render(source.c_str(), family, (root() / rel).c_str())) return std::nullopt;
        return rel;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
