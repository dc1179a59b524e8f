#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

// The background-removal model and runtime files: installed beside the program (not inside it)
// and served to the page from its own origin under one path, by both transports.
namespace velmora::cutout_files {
inline constexpr std::string_view kUrlPrefix = "/bgremoval/";

// The folder beside the program that holds them.
std::filesystem::path directory();

// The file a request path names: the prefix followed by one plain file name (letters, digits,
// ".", "-", "_"; not starting with "."), a regular file (not a link) in `dir`. Anything else: none.
std::optional<std::filesystem::path> resolve(const std::filesystem::path& dir, std::string_view url_path);

// "application/json" for the file list, "application/wasm" for the runtime, else binary.
const char* content_type(const std::filesystem::path& file);
}  // namespace velmora::cutout_files
