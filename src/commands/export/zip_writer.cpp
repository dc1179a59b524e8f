/*
 * Builds a zip archive through libzip in stages: the constructor opens it on a sink source,
 * add_file queues entries, and finish has libzip read the queued files and write everything out.
 * The sink and the file sources share failure_, where the first file error leaves its text. finish
 * sets zip_ to null whatever the outcome, so it has to be the last call on a writer.
 */
#include "commands/export/zip_writer.h"

#include "commands/export/zip_sources.h"
#include "core/app_error.h"
#include "core/atomic_file.h"

#include <sys/stat.h>
#include <zip.h>

namespace velmora {

namespace fs = std::filesystem;

namespace export_ {
namespace {
constexpr zip_uint16_t kDosDate1980 = 0x0021;  // 1980-01-01
constexpr zip_uint16_t kDosTimeMidnight = 0x0000;
// The upper 16 bits of the external attributes hold the Unix mode: 0100644 is 0x81A4, giving
// 0x81A40000.
constexpr zip_uint32_t kRegularFile0644 = 0100644u << 16;
constexpr zip_uint32_t kDeflateLevel = 6;
}  // namespace

ZipWriter::ZipWriter(const fs::path& dest) : dest_(dest), failure_(std::make_shared<std::string>()) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* sink = archive_source(dest, failure_, &error);
    if (sink) zip_ = zip_open_from_source(sink, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip_) {
        // The archive owns the sink only once it is open, so after a failed open it is freed here.
        if (sink) zip_source_free(sink);
        const std::string text = "cannot create " + dest.string() + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        throw AppError::io(text);
    }
    zip_error_fini(&error);
}

ZipWriter::~ZipWriter() {
    if (zip_) zip_discard(zip_);
}

void ZipWriter::fail() { throw AppError::io(dest_.string() + ": " + zip_strerror(zip_)); }

void ZipWriter::add(const std::string& name, zip_source* source, bool deflate) {
    if (!source) fail();
    const zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // zip_file_add takes the source over only on success; from then on the archive frees it,
        // and the failures below must not.
        zip_source_free(source);
        fail();
    }
    const auto i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(zip_, i, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, deflate ? kDeflateLevel : 0) != 0 ||
        zip_file_set_dostime(zip_, i, kDosTimeMidnight, kDosDate1980, 0) != 0 ||
        zip_file_set_external_attributes(zip_, i, 0, ZIP_OPSYS_UNIX, kRegularFile0644) != 0)
        fail();
}

void ZipWriter::add_file(const std::string& name, const fs::path& file, bool deflate) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) throw AppError::io(errno_text("cannot read", file));
    if (!S_ISREG(st.st_mode)) throw AppError::io("cannot read " + file.string() + ": not a regular file");
    add(name, file_source(zip_, file, static_cast<uint64_t>(st.st_size), failure_), deflate);
}

void ZipWriter::finish() {
    if (zip_close(zip_) == 0) {
        zip_ = nullptr;
        return;
    }
    // Copied before zip_discard, which frees the archive together with its error text.
    const std::string text = failure_->empty() ? dest_.string() + ": " + zip_strerror(zip_) : *failure_;
    zip_discard(zip_);
    zip_ = nullptr;
    throw AppError::io(text);
}

}  // namespace export_

}  // namespace velmora
