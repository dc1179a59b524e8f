/*
 * Looks for a shared module in the executable's folder, then in the build folder, and returns the
 * address of one symbol in it. Each failed try adds its reason to the text that is thrown when no
 * folder is left.
 */
#include "core/program_files.h"

#include "core/executables.h"

#include <dlfcn.h>
#include <stdexcept>
#include <vector>

namespace velmora {

namespace fs = std::filesystem;

namespace program_files {

void* module_entry(const std::string& file, const char* symbol) {
    std::string reasons;
    const fs::path beside = executables::program_path().parent_path(), built = VELMORA_MODULE_DIR;
    std::vector<fs::path> dirs{beside};
    if (built != beside) dirs.push_back(built);
    for (const fs::path& dir : dirs) {
        const fs::path candidate = dir / file;
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            reasons += std::string("; ") + ::dlerror();
            continue;
        }
        // The handle is deliberately left open on this path: closing it could unload the module
        // and leave the returned address dangling.
        if (void* entry = ::dlsym(module, symbol)) return entry;
        reasons += "; " + candidate.string() + " has no entry point " + symbol;
        ::dlclose(module);
    }
    throw std::runtime_error("the program module " + file + " cannot be loaded" + reasons);
}
}  // namespace program_files

}  // namespace velmora
