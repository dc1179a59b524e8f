/*
 * Maps request paths under one URL prefix to files in a folder beside the program, and picks their
 * content type. The name test does the containment: with no slash and no leading dot, a name can
 * reach neither a parent nor a subfolder. Nothing is percent-decoded here, so a name with an
 * escape fails on its "%".
 */
#include "shell/cutout_files.h"

#include "core/executables.h"

#include <algorithm>

namespace velmora {

namespace fs = std::filesystem;

namespace cutout_files {
fs::path directory() { return executables::program_path().parent_path() / "bgremoval"; }

std::optional<fs::path> resolve(const fs::path& dir, std::string_view url_path) {
    if (url_path.substr(0, kUrlPrefix.size()) != kUrlPrefix) return std::nullopt;
    const std::string_view name = url_path.substr(kUrlPrefix.size());
    const bool plain = !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
    if (!plain) return std::nullopt;
    fs::path file = dir / std::string(name);
    // The file itself, not a link that could lead out of the folder.
    std::error_code ec;
    // A missing file gives another type rather than an exception, so it ends as none too.
    if (fs::symlink_status(file, ec).type() != fs::file_type::regular) return std::nullopt;
    return file;
}

const char* content_type(const fs::path& file) {
    // The comparison is case-sensitive: ".JSON" gets the binary type.
    const auto ext = file.extension();
    if (ext == ".json") return "application/json";
    if (ext == ".wasm") return "application/wasm";
    return "application/octet-stream";
}
}  // namespace cutout_files

}  // namespace velmora
