/*
 * Wraps libzip for reading an archive: the constructor opens it, entries are looked up by index or
 * name, and open() gives a Stream that hands out one entry's data. The size an entry declares
 * passes from entry() into the Stream, which counts it down. libzip failures are raised as
 * AppError with the archive or entry name in front.
 */
#include "commands/export/zip_reader.h"

#include "core/app_error.h"

#include <sys/stat.h>
#include <zip.h>

namespace velmora::export_ {

ZipReader::ZipReader(const std::filesystem::path& src) : src_(src) {
    int code = 0;
    zip_ = zip_open(src.c_str(), ZIP_RDONLY, &code);
    if (!zip_) {
        zip_error_t error;
        // zip_open reports only a code, so an error object is built from it to get the text. The
        // text is copied before zip_error_fini, as the string belongs to that object.
        zip_error_init_with_code(&error, code);
        const std::string text = src.string() + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        throw AppError::io(text);
    }
}

// Discarding closes the archive without writing anything back.
ZipReader::~ZipReader() { zip_discard(zip_); }

uint64_t ZipReader::count() const { return static_cast<uint64_t>(zip_get_num_entries(zip_, 0)); }

ZipReader::Entry ZipReader::entry(uint64_t index) const {
    zip_stat_t st;
    if (zip_stat_index(zip_, index, 0, &st) != 0) throw AppError::io(src_.string() + ": " + zip_strerror(zip_));
    Entry e;
    e.name = st.name ? st.name : "";
    e.size = st.size;
    e.method = st.comp_method;
    e.encrypted = st.encryption_method != ZIP_EM_NONE;
    e.readable = !e.encrypted && (st.comp_method == ZIP_CM_STORE || st.comp_method == ZIP_CM_DEFLATE);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // Unix archivers keep the file mode in the upper 16 bits: 0xA1FF0000 shifted gives 0xA1FF,
    // whose type bits 0xA000 are S_IFLNK. When the attributes cannot be had, symlink stays false.
    if (zip_file_get_external_attributes(zip_, index, 0, &opsys, &attributes) == 0)
        e.symlink = opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
    return e;
}

std::optional<uint64_t> ZipReader::find(const std::string& name) const {
    const zip_int64_t index = zip_name_locate(zip_, name.c_str(), 0);
    if (index < 0) return std::nullopt;
    return static_cast<uint64_t>(index);
}

ZipReader::Stream ZipReader::open(uint64_t index) const {
    const Entry declared = entry(index);
    zip_file_t* file = zip_fopen_index(zip_, index, 0);
    if (!file) throw AppError::io(src_.string() + ": " + declared.name + ": " + zip_strerror(zip_));
    return Stream(file, declared.name, declared.size);
}

ZipReader::Stream::~Stream() {
    // A moved-from Stream holds null, so the file is closed once.
    if (file_) zip_fclose(file_);
}

size_t ZipReader::Stream::read(char* buffer, size_t size) {
    const zip_int64_t n = zip_fread(file_, buffer, size);
    // Has to come before the cast below, where a negative count would turn into a huge one.
    if (n < 0) throw AppError::io(name_ + ": " + zip_file_strerror(file_));
    // A small archive may inflate without end: only the declared size is believed.
    if (static_cast<uint64_t>(n) > remaining_) throw AppError::io(name_ + ": more data than its header declares");
    // With 10 bytes declared, a read of 8 leaves 2; a following read of 5 is then refused.
    remaining_ -= static_cast<uint64_t>(n);
    return static_cast<size_t>(n);
}

}  // namespace velmora::export_
