#pragma once
#include <filesystem>
#include <string>

// The whole content of a file; "E_IO" with the system's message when it cannot be read.
std::string read_whole_file(const std::filesystem::path& path);
