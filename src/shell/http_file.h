#pragma once
#include <filesystem>

namespace httplib {
struct Response;
}

namespace velmora {

// Answers with a file's bytes, read in pieces as the client takes them: model files and videos
// are far too large to be read whole. The provider is sized, so the server answers a Range
// request with 206 from it.
void stream_file(const std::filesystem::path& file, const char* content_type, httplib::Response& res);

}  // namespace velmora
