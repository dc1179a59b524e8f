#pragma once
#include <filesystem>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace velmora {

// Answers with a file's bytes, read in pieces as the client takes them: model files and videos
// are far too large to be read whole. A Range header is answered here, with 206 for the part
// (an end past the file is cut at the file's end) or 416 when no byte of it exists; the server
// must leave ranges to it, as GuardedHttpServer does.
void stream_file(const std::filesystem::path& file, const char* content_type, const httplib::Request& req,
                 httplib::Response& res);

// A file of the media directory, streamed as above with its media type. A clip's still is
// marked as kept for good: its name changes with its picture, and the editor shows dozens of
// them each time it opens.
void stream_media_file(const std::filesystem::path& media_root, const std::filesystem::path& file,
                       const httplib::Request& req, httplib::Response& res);

}  // namespace velmora
