/*
 * Builds JSON request bodies and hands them out as a stream of bytes. A body is a head text, an
 * optional open file and a tail text, with the file's base64 going between the two. A Reader walks
 * them in that order and refills one pending buffer at a time. Its position is its own, and pread
 * leaves the shared descriptor's offset alone, so a new Reader starts again at the first byte.
 */
#include "cloud/request_body.h"

#include "cloud/base64.h"
#include "core/app_error.h"
#include "core/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::cloud {
namespace {
// A multiple of 3, so every chunk encodes without padding except the file's last.
constexpr size_t kChunk = 3 * 64 * 1024;

// Invalid UTF-8 in a string is written as U+FFFD; the default handler would throw instead.
std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }
}  // namespace

struct Body::File {
    std::filesystem::path path;
    int fd = -1;
    uint64_t size = 0;
    ~File() {
        if (fd >= 0) ::close(fd);
    }
};

Body::Body(const Json& value) : head_(json_text(value)) {}

Body Body::with_file_base64(Json object, const std::string& member, const std::filesystem::path& path) {
    auto file = std::make_shared<File>();
    file->path = path;
    file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file->fd < 0) throw AppError::io(errno_text("cannot open", path));
    struct stat st {};
    if (::fstat(file->fd, &st) != 0) throw AppError::io(errno_text("cannot read", path));
    if (!S_ISREG(st.st_mode)) throw AppError::io("cannot read " + path.string() + ": not a regular file");
    // Fixed for the life of the body: size() counts with it and the Reader stops at it, so bytes
    // appended to the file later are not sent.
    file->size = static_cast<uint64_t>(st.st_size);

    // A marker stands in for the base64 while the rest of the object is written as text;
    // it must occur exactly once, whatever the other members hold.
    std::string text, quoted;
    size_t at = 0;
    // A member that already holds the marker of attempt 0 gives two hits, so the next number is
    // tried until first and last hit agree.
    for (int attempt = 0;; ++attempt) {
        const std::string marker = "\x01file-base64-" + std::to_string(attempt) + "\x01";
        object[member] = marker;
        text = json_text(object);
        quoted = json_text(Json(marker));
        at = text.find(quoted);
        if (at != std::string::npos && at == text.rfind(quoted)) break;
    }
    Body body;
    // The cut leaves both quotes in place: {"data_base64":"M","filename":"a"} with marker M splits
    // into {"data_base64":" and ","filename":"a"}.
    body.head_ = text.substr(0, at + 1);  // up to the opening quote
    body.tail_ = text.substr(at + quoted.size() - 1);
    body.file_ = std::move(file);
    return body;
}

uint64_t Body::size() const { return head_.size() + (file_ ? base64_size(file_->size) : 0) + tail_.size(); }

size_t Body::Reader::read(char* out, size_t n) {
    size_t copied = 0;
    while (copied < n) {
        // A refill may succeed with nothing pending, as for an empty file; the loop then simply
        // asks for the next stage. A count below n therefore means the end.
        if (pending_pos_ == pending_.size() && !refill()) break;
        const size_t take = std::min(n - copied, pending_.size() - pending_pos_);
        std::memcpy(out + copied, pending_.data() + pending_pos_, take);
        pending_pos_ += take;
        copied += take;
    }
    return copied;
}

bool Body::Reader::refill() {
    pending_.clear();
    pending_pos_ = 0;
    switch (stage_) {
    case 0:
        pending_ = body_.head_;
        stage_ = body_.file_ ? 1 : 2;
        return true;
    case 1: {
        const File& f = *body_.file_;
        // A file of 200,000 bytes is read as 196,608 and then 3,392.
        std::string raw(static_cast<size_t>(std::min<uint64_t>(kChunk, f.size - file_offset_)), '\0');
        size_t got = 0;
        while (got < raw.size()) {
            const ssize_t r = ::pread(f.fd, raw.data() + got, raw.size() - got, static_cast<off_t>(file_offset_ + got));
            // A signal interrupted the read before any byte came, so the same range is asked for
            // again.
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) throw AppError::io(errno_text("cannot read", f.path));
            if (r == 0) throw AppError::io("cannot read " + f.path.string() + ": the file shrank while it was sent");
            got += static_cast<size_t>(r);
        }
        file_offset_ += got;
        pending_ = base64_encode(raw);
        if (file_offset_ == f.size) stage_ = 2;
        return true;
    }
    case 2:
        pending_ = body_.tail_;
        stage_ = 3;
        return true;
    default:
        return false;
    }
}
}  // namespace velmora::cloud
