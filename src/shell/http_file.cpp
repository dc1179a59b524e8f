#include "shell/http_file.h"
#include <httplib.h>
#include <fstream>

namespace velmora {

void stream_file(const std::filesystem::path& file, const char* content_type, httplib::Response& res) {
    auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
    const auto size = std::filesystem::file_size(file);
    res.set_content_provider(size, content_type, [stream](size_t offset, size_t length, httplib::DataSink& sink) {
        std::vector<char> buffer(std::min<size_t>(length, 1 << 16));
        stream->seekg(static_cast<std::streamoff>(offset));
        stream->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = stream->gcount();
        return got > 0 && sink.write(buffer.data(), static_cast<size_t>(got));
    });
}

}  // namespace velmora
