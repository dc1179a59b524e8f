#pragma once
#include "core/in_flight.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace velmora::export_ {

// A file written beside its destination under a fresh hidden name and renamed over the
// destination only once it is complete: a failure leaves an earlier file of that name as
// it was, and a link standing at the destination is replaced, never followed. Like a plain
// copy it does not wait for the disk, and replacing a large file costs no more than writing
// a new one: the earlier file's cached pages are given back step by step just ahead of the
// new bytes that take their memory, and its storage is freed after the answer. Temporary
// files that killed exports left in that directory long ago are removed first.
class OutputFile {
public:
    explicit OutputFile(std::filesystem::path dest);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // removes the temporary file unless committed

    void write(std::string_view bytes);
    // Writes at an offset, for formats that go back to fill in a header.
    void write_at(uint64_t offset, std::string_view bytes);
    // Appends everything that can be read from `in`, copied inside the kernel where the file
    // systems allow it.
    void copy_from(int in, const std::filesystem::path& source);
    void commit();

private:
    // Drops the earlier file's cached pages up to `end`: it is never read again, and memory
    // freed just before the new bytes need it is cheaper than memory the system provides
    // afresh, without the cost of dropping it all before the first byte is written.
    void release_earlier(uint64_t end);

    std::filesystem::path dest_, temp_;
    std::optional<in_flight::Record> record_;  // outlives the temporary file
    int fd_ = -1;
    int earlier_fd_ = -1;  // the file being replaced, held so that its removal is cheap
    uint64_t earlier_size_ = 0, earlier_released_ = 0;
    uint64_t appended_ = 0;  // bytes written at the file's position
    bool committed_ = false;
};

// The whole text as the new content of dest.
void write_output(const std::filesystem::path& dest, std::string_view bytes);
// A streamed copy of source replacing dest.
void copy_file_to(const std::filesystem::path& source, const std::filesystem::path& dest);

}  // namespace velmora::export_
