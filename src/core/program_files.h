#pragma once
#include "core/app_error.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace velmora::program_files {
// The entry point `symbol` of the module `file` (such as "velmora-http.so"), loaded from
// beside the executable, else from the build tree. Throws std::runtime_error naming the
// module and what went wrong where neither holds a loadable copy.
void* module_entry(const std::string& file, const char* symbol);

// The function table `Api` a module hands out through its entry point `const Api* symbol()`,
// loaded at the first call and kept. Until the module loads, each call fails as an AppError
// of `code`, the error of the feature that needs the module.
template <class Api>
const Api& module_table(const std::string& file, const char* symbol, const char* code) {
    try {
        static const Api& table = *reinterpret_cast<const Api* (*)()>(module_entry(file, symbol))();
        return table;
    } catch (const std::runtime_error& e) { throw AppError(code, e.what()); }
}
}  // namespace velmora::program_files
