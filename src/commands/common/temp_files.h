#pragma once
#include <filesystem>
#include <string>
#include <string_view>

// The hidden temporary files that exports write beside their destinations until the data is
// complete, and the removal of those that an export killed part-way left behind.
namespace velmora::export_ {

// A fresh name of that form: ".velmora-<id>.part".
std::string temp_file_name();
// Whether a file's name has that form.
bool is_temp_file_name(std::string_view name);

// Removes the files of that form in dir that were last written more than an hour ago; an
// export still running beside them keeps writing its own. Links, directories and any other
// name are left alone, and a directory that cannot be read is no failure.
void remove_stale_temp_files(const std::filesystem::path& dir);

}  // namespace velmora::export_
