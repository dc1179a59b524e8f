#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

struct zip;
struct zip_source;
struct zip_error;

namespace velmora {

// The libzip sources of the package writer. libzip moves data a few kilobytes at a time;
// both sources do their file input and output in large pieces. Each records the first
// failure's own text (the operating system's, naming the file) in `failure`.
namespace export_ {

// A file opened and read only while libzip writes its entry; `size` as found when added.
zip_source* file_source(zip* archive, const std::filesystem::path& file, uint64_t size,
                        std::shared_ptr<std::string> failure);

// A new archive, written into a temporary file beside dest that is renamed over dest when
// libzip commits the archive and removed when it gives up.
zip_source* archive_source(const std::filesystem::path& dest, std::shared_ptr<std::string> failure, zip_error* error);

}  // namespace export_

}  // namespace velmora
