#pragma once
#include <filesystem>

namespace velmora {

// The content type of a stored media file by its extension (any case), the same under both
// transports; "application/octet-stream" for anything else, so the page never gets a type
// guessed from the bytes.
const char* media_type_of(const std::filesystem::path& file);

}  // namespace velmora
