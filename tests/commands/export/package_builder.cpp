/*
 * Builds zip archives with libzip and then edits their raw bytes where a test needs something
 * libzip would not write. The parser of the central directory works on the bytes themselves, so
 * tests see what the archive records, and it also supplies the header positions that the edits
 * rely on. Such an edit goes into both headers of an entry, so that the two agree with each other
 * even when they no longer match the data. Sample provides linked ids and a manifest, which
 * write_package stores first, as data.json.
 */
#include "package_builder.h"

#include "db/ids.h"

#include <cstring>
#include <functional>
#include <stdexcept>
#include <zip.h>

namespace velmora::pkg {

void write_zip(const fs::path& path, const std::vector<Entry>& entries) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) throw std::runtime_error("zip_open failed");
    for (const auto& e : entries) {
        // The final 0 leaves the bytes with the caller: libzip does not copy them and reads them
        // only in zip_close, so `entries` must stay alive and unchanged until then.
        zip_source_t* s = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
        const zip_int64_t i = zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_UTF_8);
        // Adding a name a second time fails here, so an archive with a repeated name has to be
        // made by patching its bytes afterwards.
        if (i < 0) throw std::runtime_error(std::string("zip_file_add: ") + zip_strerror(z));
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), e.method, 0);
        // The Unix mode belongs in the upper 16 bits of the attributes: 0120777 is 0xA1FF and is
        // recorded as 0xA1FF0000.
        if (e.unix_mode)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, *e.unix_mode << 16);
    }
    // The archive is compressed and written only here, so an unsupported method or a failed write
    // shows up as an error of this call.
    if (zip_close(z) != 0) throw std::runtime_error(std::string("zip_close: ") + zip_strerror(z));
}

std::string read_entry(const fs::path& path, const std::string& name) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!z) throw std::runtime_error("zip_open failed");
    zip_file_t* f = zip_fopen(z, name.c_str(), 0);
    if (!f) throw std::runtime_error("no entry " + name);
    std::string out;
    char buffer[65536];
    zip_int64_t n;
    while ((n = zip_fread(f, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    zip_fclose(f);
    // Nothing was changed, so the archive is closed without any attempt to write it.
    zip_discard(z);
    return out;
}

namespace {
// Zip numbers are little-endian: the bytes 34 12 give 0x1234. The casts stop a signed char such as
// 0xFF from spreading its sign into the upper bits, and at() throws when the bytes end too early.
uint16_t u16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b.at(at)) | static_cast<unsigned char>(b.at(at + 1)) << 8);
}
uint32_t u32(const std::string& b, size_t at) { return u16(b, at) | static_cast<uint32_t>(u16(b, at + 2)) << 16; }
void put16(std::string& b, size_t at, uint16_t v) {
    b.at(at) = static_cast<char>(v & 0xFF);
    b.at(at + 1) = static_cast<char>(v >> 8);
}
}  // namespace

// Walks the central directory from the position and entry count given by the end record. Only the
// plain 16 and 32 bit fields are read, not their Zip64 extensions, so this suits archives below
// those limits.
std::vector<Recorded> central_directory(const std::string& bytes) {
    // Searched from the back because the end record closes the file; the same four bytes inside an
    // entry's data come earlier and are passed over.
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos) throw std::runtime_error("no end of central directory");
    std::vector<Recorded> out;
    size_t at = u32(bytes, end + 16);
    for (uint16_t n = u16(bytes, end + 10); n > 0; --n) {
        Recorded r;
        const size_t name_len = u16(bytes, at + 28);
        r.name = bytes.substr(at + 46, name_len);
        // The high byte of this field names the system whose attribute format is used, the low
        // byte the zip version.
        r.made_by_os = static_cast<uint8_t>(u16(bytes, at + 4) >> 8);
        r.method = u16(bytes, at + 10);
        r.dos_time = u16(bytes, at + 12);
        r.dos_date = u16(bytes, at + 14);
        r.external_attributes = u32(bytes, at + 38);
        r.header_at = at;
        r.local_header_at = u32(bytes, at + 42);
        out.push_back(r);
        // A record is 46 fixed bytes followed by name, extra field and comment. For data.json with
        // neither of the last two, the next record starts 46 + 9 = 55 bytes further on.
        at += 46 + name_len + u16(bytes, at + 30) + u16(bytes, at + 32);
    }
    return out;
}

namespace {
void put32(std::string& b, size_t at, uint32_t v) {
    put16(b, at, static_cast<uint16_t>(v & 0xFFFF));
    put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// Applies an edit to the central and local header of one entry (offsets of each given).
void patch_headers(const fs::path& zip, const std::string& name, size_t central_at, size_t local_at,
                   const std::function<void(std::string&, size_t)>& put) {
    std::string bytes = files::read(zip);
    // The records are a parsed copy, so changing `bytes` inside the loop is harmless. Edits
    // overwrite fields without changing any length, which keeps every recorded offset valid. Only
    // the first entry of the name is changed.
    for (const auto& r : central_directory(bytes)) {
        if (r.name != name) continue;
        put(bytes, r.header_at + central_at);
        put(bytes, r.local_header_at + local_at);
        files::write(zip, bytes);
        return;
    }
    throw std::runtime_error("no entry " + name);
}
}  // namespace

void set_recorded_method(const fs::path& zip, const std::string& name, uint16_t method) {
    // The method lies at byte 10 of a central header and at byte 8 of a local one; the data keeps
    // the form it was written in.
    patch_headers(zip, name, 10, 8, [&](std::string& b, size_t at) { put16(b, at, method); });
}

void set_recorded_size(const fs::path& zip, const std::string& name, uint32_t size) {
    // The uncompressed size lies at byte 24 of a central header and at byte 22 of a local one.
    patch_headers(zip, name, 24, 22, [&](std::string& b, size_t at) { put32(b, at, size); });
}

Sample::Sample()
    : project(db::new_id()), episode(db::new_id()), shot(db::new_id()), task(db::new_id()), take(db::new_id()) {}

// The rows refer to each other: the shot selects the take, the take names shot and task, and the
// task targets the shot. A test that changes one of these ids has to consider the rows pointing at
// it.
Json Sample::manifest() const {
    // Stored in the task as JSON text inside the manifest, not as a nested object.
    const Json request = {{"project_id", project}, {"prompt", "p"}};
    return {
        {"format", 1},
        {"exported_at", 5},
        {"project",
         {{"id", project},
          {"title", "Imported"},
          {"title_en", nullptr},
          {"genre", nullptr},
          {"logline", nullptr},
          {"aspect_ratio", "9:16"},
          {"style_prompt", ""},
          {"negative_prompt", ""},
          {"media_root", project},
          {"created_at", 1},
          {"updated_at", 2},
          {"archived", 0}}},
        {"assets", Json::array()},
        {"asset_versions", Json::array()},
        {"episodes",
         {{{"id", episode},
           {"project_id", project},
           {"no", 1},
           {"title", "One"},
           {"logline", nullptr},
           {"script", "text"},
           {"recap", nullptr},
           {"status", "planning"}}}},
        {"shots",
         {{{"id", shot},
           {"episode_id", episode},
           {"scene_no", 1},
           {"shot_no", 1},
           {"order_key", "000001"},
           {"duration_s", 10},
           {"action_prompt", ""},
           {"dialogue", nullptr},
           {"gen_mode", "multimodal"},
           {"selected_take_id", take}}}},
        {"shot_assets", Json::array()},
        {"gen_tasks",
         {{{"id", task},
           {"kind", "video"},
           {"target_type", "shot"},
           {"target_id", shot},
           {"provider", "jimeng"},
           {"request", request.dump()},
           {"provider_task_id", nullptr},
           {"status", "succeeded"},
           {"error_code", nullptr},
           {"error_msg", nullptr},
           {"cost_credits", nullptr},
           {"billing_mode", "byok"},
           {"created_at", 3},
           {"updated_at", 4}}}},
        {"takes",
         {{{"id", take},
           {"shot_id", shot},
           {"task_id", task},
           {"file_path", take_path()},
           {"thumb_path", nullptr},
           {"duration_s", 4.5},
           {"sha256", nullptr},
           {"created_at", 6}}}},
    };
}

void write_package(const fs::path& path, const std::string& manifest_text, const std::vector<Entry>& more) {
    // The manifest goes in as plain text and is not parsed, so a test can pass text that no JSON
    // object could produce.
    std::vector<Entry> entries{{"data.json", manifest_text, ZIP_CM_DEFLATE, std::nullopt}};
    entries.insert(entries.end(), more.begin(), more.end());
    write_zip(path, entries);
}

}  // namespace velmora::pkg
