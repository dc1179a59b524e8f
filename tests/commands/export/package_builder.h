#pragma once
#include "export_fixture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Packages made by hand, for the inputs the export never writes.
namespace velmora::pkg {

struct Entry {
    std::string name;
    std::string data;
    int32_t method = 0;                 // libzip's ZIP_CM_* (0: stored)
    std::optional<uint32_t> unix_mode;  // e.g. 0120777 marks a symbolic link
};
void write_zip(const fs::path& path, const std::vector<Entry>& entries);
// The data of one entry, read with libzip.
std::string read_entry(const fs::path& zip, const std::string& name);

// One entry as the archive's central directory records it.
struct Recorded {
    std::string name;
    uint16_t method = 0, dos_time = 0, dos_date = 0;
    uint8_t made_by_os = 0;
    uint32_t external_attributes = 0;
    size_t header_at = 0, local_header_at = 0;  // offsets in the file
};
std::vector<Recorded> central_directory(const std::string& zip_bytes);

// Rewrites the compression method recorded for an entry, in its local and central headers:
// for methods that no writer at hand produces.
void set_recorded_method(const fs::path& zip, const std::string& name, uint16_t method);
// Rewrites the uncompressed size recorded for an entry, in its local and central headers: a
// header that lies about the data behind it.
void set_recorded_size(const fs::path& zip, const std::string& name, uint32_t size);

// The ids of a small valid package: a project with one episode, shot, task and take.
struct Sample {
    std::string project, episode, shot, task, take;
    Sample();
    Json manifest() const;
    std::string take_path() const { return project + "/episodes/" + episode + "/shots/" + shot + "/takes/t.mp4"; }
};

// A package of the sample's manifest text and the given entries after it.
void write_package(const fs::path& path, const std::string& manifest_text, const std::vector<Entry>& more = {});

}  // namespace velmora::pkg
