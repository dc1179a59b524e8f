#pragma once
#include "core/json.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace velmora::cloud {

// A JSON request body. Usually its whole text; for uploads, an object one of whose members
// holds a file's base64, encoded from disk while it is sent so a large file never sits
// whole in memory. A body can be sent more than once (the retry after a token renewal).
class Body {
public:
    explicit Body(const Json& value);
    // Opens the file at once, so an unreadable file fails here ("E_IO") before any request.
    static Body with_file_base64(Json object, const std::string& member, const std::filesystem::path& file);

    uint64_t size() const;

    // One pass over the body's bytes.
    class Reader {
    public:
        explicit Reader(const Body& body) : body_(body) {}
        // Copies up to n bytes into out; 0 at the end. Throws "E_IO" when the file fails or changed.
        size_t read(char* out, size_t n);

    private:
        bool refill();
        const Body& body_;
        int stage_ = 0;  // 0 head, 1 file, 2 tail, 3 done
        uint64_t file_offset_ = 0;
        std::string pending_;
        size_t pending_pos_ = 0;
    };

private:
    struct File;
    Body() = default;
    std::string head_, tail_;
    std::shared_ptr<const File> file_;
};

}  // namespace velmora::cloud
