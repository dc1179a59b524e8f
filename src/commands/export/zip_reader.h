#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

struct zip;
struct zip_file;

namespace velmora {

namespace export_ {

// A zip archive opened for reading through libzip (Zip64 included). Failures are "E_IO".
class ZipReader {
public:
    explicit ZipReader(const std::filesystem::path& src);
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;
    ~ZipReader();

    struct Entry {
        std::string name;
        uint64_t size = 0;  // uncompressed
        bool encrypted = false;
        bool readable = false;  // stored or deflated, and not encrypted
        bool symlink = false;   // marked a symbolic link by a Unix archiver
        uint16_t method = 0;
    };

    uint64_t count() const;
    Entry entry(uint64_t index) const;
    std::optional<uint64_t> find(const std::string& name) const;

    // One entry's data in pieces; its checksum is verified when the end is reached, and data
    // beyond the size its header declares is refused before it is handed out.
    class Stream {
    public:
        Stream(zip_file* file, std::string name, uint64_t declared)
            : file_(file), name_(std::move(name)), remaining_(declared) {}
        Stream(Stream&& other) noexcept
            : file_(std::exchange(other.file_, nullptr)), name_(std::move(other.name_)), remaining_(other.remaining_) {}
        Stream& operator=(Stream&&) = delete;
        ~Stream();
        size_t read(char* buffer, size_t size);  // 0 at the end

    private:
        zip_file* file_;
        std::string name_;
        uint64_t remaining_;
    };
    Stream open(uint64_t index) const;

private:
    zip* zip_ = nullptr;
    std::filesystem::path src_;
};

}  // namespace export_

}  // namespace velmora
