#pragma once
#include <filesystem>
#include <string_view>

// Checks on the paths a caller names for a command to write or read. The data directory
// (database, token file, lock) is never such a path, except media files as sources.
namespace velmora::path_guard {

// The data directory of this process; set once at start.
void protect_data_dir(const std::filesystem::path& data_dir);

// A file a command is about to create or replace: an absolute path without NUL characters,
// outside the data directory, naming nothing or a regular file (a link there is replaced,
// never followed). "E_PARAM" otherwise.
void check_destination(std::string_view path);

// A file a command is about to read: an absolute path without NUL characters naming a
// regular file (checked without opening it, so a FIFO cannot block), outside the data
// directory unless under its media directory. Returns the path; "E_PARAM" otherwise. A
// path naming nothing passes: the reader reports it as it always has.
std::filesystem::path check_source(std::string_view path);

}  // namespace velmora::path_guard
