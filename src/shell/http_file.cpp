/*
 * Serves a file over HTTP in pieces of at most 64 KiB, whole or as one byte range. The status and
 * headers are settled first, from the file's size and the Range header; the body follows through a
 * content provider that the server calls after the function has returned. Media files take the
 * same path once their content type is looked up, and stills also get a long cache life.
 */
#include "shell/http_file.h"

#include "media/video_still.h"
#include "shell/facilities/byte_range.h"
#include "shell/media_type.h"

#include <fstream>
#include <httplib.h>

namespace velmora {

void stream_file(const std::filesystem::path& file, const char* content_type, const httplib::Request& req,
                 httplib::Response& res) {
    // Shared with the provider below, which outlives this call: the file stays open until the last
    // copy of that lambda is gone.
    auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
    const auto size = std::filesystem::file_size(file);
    const std::string range = req.get_header_value("Range");
    const auto wanted = byte_range::parse(req.has_header("Range") ? std::optional(range) : std::nullopt, size);
    res.set_header("Accept-Ranges", "bytes");
    if (wanted.kind == byte_range::Kind::Unsatisfiable) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    const bool partial = wanted.kind == byte_range::Kind::Partial;
    const uint64_t first = partial ? wanted.range.first : 0;
    if (partial) {
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(wanted.range.last) +
                                            "/" + std::to_string(size));
    }
    res.set_content_provider(partial ? wanted.range.length() : size, content_type,
                             [stream, first](size_t offset, size_t length, httplib::DataSink& sink) {
                                 std::vector<char> buffer(std::min<size_t>(length, 1 << 16));
                                 // The offset counts from the start of the body, not of the file:
                                 // for bytes 200-299 the body length is 100, and offset 0 reads at
                                 // file position 200.
                                 stream->seekg(static_cast<std::streamoff>(first + offset));
                                 stream->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                                 const auto got = stream->gcount();
                                 // False ends the response early, when nothing could be read or
                                 // the client took no more.
                                 return got > 0 && sink.write(buffer.data(), static_cast<size_t>(got));
                             });
}

void stream_media_file(const std::filesystem::path& media_root, const std::filesystem::path& file,
                       const httplib::Request& req, httplib::Response& res) {
    if (media::is_still(media_root, file)) res.set_header("Cache-Control", "private, max-age=31536000, immutable");
    stream_file(file, media_type_of(file), req, res);
}

}  // namespace velmora
