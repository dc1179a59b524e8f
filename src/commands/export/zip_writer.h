#pragma once
#include <filesystem>
#include <memory>
#include <string>

struct zip;
struct zip_source;

namespace velmora {

namespace export_ {

// A zip archive written by libzip into a temporary file beside the destination and renamed
// over it only when the whole archive is written: until then, and after any failure, an
// earlier file at the destination stays as it was. Entries are read from their files only
// while the archive is finished, one at a time and in pieces, so no file is held in memory;
// Zip64 records are added where sizes or offsets need them. Every entry is dated
// 1980-01-01 00:00 and marked a regular file of mode 0644.
class ZipWriter {
public:
    explicit ZipWriter(const std::filesystem::path& dest);
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;
    ~ZipWriter();  // an unfinished archive is discarded

    // A file entry, deflated at level 6 or stored as it is.
    void add_file(const std::string& name, const std::filesystem::path& file, bool deflate);
    // Writes the archive and its central directory; "E_IO" when anything fails.
    void finish();

private:
    void add(const std::string& name, zip_source* source, bool deflate);
    [[noreturn]] void fail();

    zip* zip_ = nullptr;
    std::filesystem::path dest_;
    std::shared_ptr<std::string> failure_;  // the first failing file's own error text
};

}  // namespace export_

}  // namespace velmora
