#pragma once
#include <filesystem>
#include <string>

// The MIME type the desktop's content-type database gives a local file by its name,
// "application/octet-stream" when it knows none.
std::string content_type_of(const std::filesystem::path& file);
