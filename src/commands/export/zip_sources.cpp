/*
 * Supplies libzip with two callback sources: one reads a media file to be packed, the other
 * receives the finished archive. libzip drives both by commands, and each keeps its state in a
 * heap object that lives until ZIP_SOURCE_FREE. Archive bytes pass from a piece buffer through
 * WriteBehind to an OutputFile, which is committed only once all pieces are written. A failure
 * leaves its code in the state's zip_error_t for libzip and its text in a string shared with the
 * caller.
 */
#include "commands/export/zip_sources.h"

#include "commands/export/output_file.h"
#include "commands/export/write_behind.h"
#include "core/app_error.h"
#include "core/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace velmora {

namespace fs = std::filesystem;

namespace export_ {
namespace {
constexpr size_t kPiece = 256u << 10;

struct SourceState {
    zip_error_t error{};
    // Must not be null, since refuse() writes through it.
    std::shared_ptr<std::string> failure;

    explicit SourceState(std::shared_ptr<std::string> f) : failure(std::move(f)) { zip_error_init(&error); }
    ~SourceState() { zip_error_fini(&error); }
    zip_int64_t refuse(int zip_code, int system, const std::string& text) {
        // Only the first failure is kept, because later ones tend to follow from it.
        if (failure->empty()) *failure = text;
        zip_error_set(&error, zip_code, system);
        return -1;
    }
    zip_int64_t unsupported() {
        zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
};

struct FileState : SourceState {
    using SourceState::SourceState;
    fs::path path;
    zip_uint64_t size = 0, remaining = 0;
    int fd = -1;
    std::vector<char> buffer;
    size_t start = 0, end = 0;  // the unread part of buffer

    // Resetting fd makes a second call harmless: ZIP_SOURCE_FREE closes again after
    // ZIP_SOURCE_CLOSE.
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        buffer = {};
    }
    // Refills the buffer only when it is used up, and may return less than len. A size of 300000
    // is read as at most 262144 bytes and then the other 37856; after that want is 0 and the end
    // is reported. Bytes added to the file after its size was taken are not read.
    zip_int64_t read(void* data, zip_uint64_t len) {
        if (start == end) {
            const size_t want = static_cast<size_t>(std::min<zip_uint64_t>(buffer.size(), remaining));
            if (want == 0) return 0;
            ssize_t n;
            do n = ::read(fd, buffer.data(), want);
            while (n < 0 && errno == EINTR);
            if (n < 0) return refuse(ZIP_ER_READ, errno, errno_text("cannot read", path));
            // An end of file while bytes are still owed would contradict the size already given to
            // libzip.
            if (n == 0)
                return refuse(ZIP_ER_READ, 0,
                              "cannot read " + path.string() + ": the file shrank while being exported");
            remaining -= static_cast<zip_uint64_t>(n);
            start = 0;
            end = static_cast<size_t>(n);
        }
        const size_t n = std::min<size_t>(static_cast<size_t>(len), end - start);
        std::memcpy(data, buffer.data() + start, n);
        start += n;
        return static_cast<zip_int64_t>(n);
    }
};

zip_int64_t file_callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto& s = *static_cast<FileState*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        s.fd = ::open(s.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (s.fd < 0) return s.refuse(ZIP_ER_OPEN, errno, errno_text("cannot open", s.path));
        // Starting over from the full size lets libzip open the same source more than once.
        s.remaining = s.size;
        s.buffer.resize(kPiece);
        s.start = s.end = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return s.read(data, len);
    case ZIP_SOURCE_CLOSE:
        s.close();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = s.size;
        // Only the size is marked as known; libzip must not rely on the other fields.
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        // libzip asks for this after a command returned -1, so the error has to be set before that
        // return.
        return zip_error_to_data(&s.error, data, len);
    case ZIP_SOURCE_FREE:
        s.close();
        delete &s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
        return s.unsupported();
    }
}

// The archive is always new: libzip only writes it, going back now and then to fill in a
// header, so the data collects in a buffer that is written out at its file offset, on a
// thread of its own while libzip checksums the next piece.
struct ArchiveState : SourceState {
    using SourceState::SourceState;
    fs::path dest;
    std::optional<OutputFile> out;
    // Declared after out, so that deleting the state ends the writer's thread before the file it
    // writes to is destroyed.
    std::optional<WriteBehind> writer;
    std::vector<char> buffer;
    uint64_t buffer_at = 0, size = 0;

    void begin() {
        out.emplace(dest);
        // The lambda holds this, so the state must stay at its address while the writer lives.
        writer.emplace([this](uint64_t offset, std::string_view bytes) { out->write_at(offset, bytes); });
        buffer.reserve(kPiece);
        buffer_at = size = 0;
    }
    void commit() {
        flush();
        // Waits for the queued pieces and raises a write failure, so a damaged file never reaches
        // the commit. Resetting the writer without this wait would drop what is still queued.
        writer->finish();
        writer.reset();
        out->commit();
        out.reset();
    }
    void rollback() {
        // The writer goes first because its thread may still be writing to out.
        writer.reset();
        out.reset();
        buffer.clear();
    }
    void flush() {
        if (buffer.empty()) return;
        // buffer_at is the file offset of the buffer's first byte. It moves on before the buffer
        // is handed over, because the one that comes back is empty. size keeps the furthest end
        // reached, so filling in an earlier header does not shrink it.
        const uint64_t at = buffer_at;
        buffer_at += buffer.size();
        size = std::max(size, buffer_at);
        buffer = writer->write_at(at, std::move(buffer));
        buffer.reserve(kPiece);
    }
    // Splits the data at piece boundaries. Writing 300000 bytes to an empty buffer flushes 262144
    // and keeps 37856. The buffer is never full at the top of the loop, so each round makes
    // progress.
    zip_int64_t write(const void* data, zip_uint64_t len) {
        const char* bytes = static_cast<const char*>(data);
        for (zip_uint64_t done = 0; done < len;) {
            const size_t n = std::min<size_t>(static_cast<size_t>(len - done), kPiece - buffer.size());
            buffer.insert(buffer.end(), bytes + done, bytes + done + n);
            done += n;
            if (buffer.size() == kPiece) flush();
        }
        return static_cast<zip_int64_t>(len);
    }
    zip_int64_t seek(void* data, zip_uint64_t len) {
        auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &error);
        if (!args) return -1;
        // Buffered bytes belong to the old position and must leave first; afterwards buffer_at is
        // the current position and size the true end, as the bases below require.
        flush();
        const int64_t base = args->whence == SEEK_CUR   ? static_cast<int64_t>(buffer_at)
                             : args->whence == SEEK_END ? static_cast<int64_t>(size)
                                                        : 0;
        if (base + args->offset < 0) {
            zip_error_set(&error, ZIP_ER_INVAL, 0);
            return -1;
        }
        buffer_at = static_cast<uint64_t>(base + args->offset);
        return 0;
    }
};

zip_int64_t archive_callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto& s = *static_cast<ArchiveState*>(state);
    try {
        switch (cmd) {
        // There is no earlier archive to read: the destination counts as missing.
        case ZIP_SOURCE_STAT:
            // This pair of codes tells libzip that no archive exists yet, so it starts a new one.
            zip_error_set(&s.error, ZIP_ER_READ, ENOENT);
            return -1;
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_SEEK:
        case ZIP_SOURCE_TELL:
        case ZIP_SOURCE_READ:
            return 0;
        case ZIP_SOURCE_BEGIN_WRITE:
            s.begin();
            return 0;
        case ZIP_SOURCE_WRITE:
            return s.write(data, len);
        case ZIP_SOURCE_SEEK_WRITE:
            return s.seek(data, len);
        case ZIP_SOURCE_TELL_WRITE:
            // The logical position includes bytes not yet flushed: 262144 + 37856 gives 300000.
            return static_cast<zip_int64_t>(s.buffer_at + s.buffer.size());
        case ZIP_SOURCE_COMMIT_WRITE:
            s.commit();
            return 0;
        case ZIP_SOURCE_ROLLBACK_WRITE:
            s.rollback();
            return 0;
        case ZIP_SOURCE_REMOVE:  // an archive without entries is no file at all
            // A file that is already gone counts as removed.
            if (::unlink(s.dest.c_str()) != 0 && errno != ENOENT)
                return s.refuse(ZIP_ER_REMOVE, errno, errno_text("cannot remove", s.dest));
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s.error, data, len);
        case ZIP_SOURCE_FREE:
            delete &s;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        default:
            return s.unsupported();
        }
    } catch (const AppError& e) { return s.refuse(ZIP_ER_WRITE, 0, e.detail()); }
}
}  // namespace

// On success the source owns the state and frees it through the callback. The file is not opened
// here but when libzip sends ZIP_SOURCE_OPEN.
zip_source* file_source(zip* archive, const fs::path& file, uint64_t size, std::shared_ptr<std::string> failure) {
    auto* state = new FileState(std::move(failure));
    state->path = file;
    state->size = size;
    zip_source_t* source = zip_source_function(archive, file_callback, state);
    // Without a source no ZIP_SOURCE_FREE will come, so the state is deleted here.
    if (!source) delete state;
    return source;
}

// Creates no file yet: the output begins with ZIP_SOURCE_BEGIN_WRITE. Ownership of the state
// follows the same rule as in file_source.
zip_source* archive_source(const fs::path& dest, std::shared_ptr<std::string> failure, zip_error* error) {
    auto* state = new ArchiveState(std::move(failure));
    state->dest = dest;
    zip_source_t* source = zip_source_function_create(archive_callback, state, error);
    if (!source) delete state;
    return source;
}

}  // namespace export_

}  // namespace velmora
