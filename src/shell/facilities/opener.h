#pragma once
#include <filesystem>
#include <string_view>

// Handing URLs and files to the desktop's own handlers.
namespace velmora::opener {

// Only mailto:, tel:, http:// and https:// URLs leave the application; the URL is parsed
// (RFC 3986), never matched as text, and http(s) needs a host.
bool url_allowed(std::string_view url);

// Opens an allowed URL with the system's handler; throws facilities::Refused otherwise.
void open_url(std::string_view url);

// Shows an existing file or folder selected in the file manager (or, without a file manager
// that can select, opens its folder); throws facilities::Refused on failure.
void reveal(const std::filesystem::path& path);
}  // namespace velmora::opener
