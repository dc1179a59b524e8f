/*
 * Feeds the parser from one buffer that underflow() refills through the read callback. A refill
 * moves the held-back tail to the front, reads until the buffer is full or the input ends, and
 * exposes only whole, valid UTF-8. limit_ starts at zero, so allow() must come before a second
 * piece is needed.
 */
#include "commands/export/manifest_input.h"

#include "core/app_error.h"
#include "core/text.h"

#include <cstring>

namespace velmora::export_ {
namespace {
constexpr size_t kPiece = 1 << 20;

// Where the last UTF-8 sequence of the bytes begins when it is not complete yet; size otherwise.
size_t complete_prefix(const char* bytes, size_t size) {
    for (size_t back = 1; back <= 4 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        // With E2 82 at the end, back is 2 and length 3, so the cut falls before E2.
        return length > back ? size - back : size;
    }
    return size;
}
}  // namespace

ManifestInput::ManifestInput(Read read) : read_(std::move(read)), buffer_(kPiece) {
    setg(buffer_.data(), buffer_.data(), buffer_.data());
}

void ManifestInput::allow(uint64_t bytes, std::string refusal) {
    limit_ = position() + bytes;
    refusal_ = std::move(refusal);
}

bool ManifestInput::begins_with(std::string_view bytes) {
    if (gptr() == egptr()) underflow();
    return std::string_view(gptr(), static_cast<size_t>(egptr() - gptr())).starts_with(bytes);
}

ManifestInput::int_type ManifestInput::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Only a refill tests the limit, so bytes already buffered are still delivered past it.
    if (handed_ > limit_) throw AppError::param(refusal_);
    // The unfinished sequence held back last time comes first.
    std::memmove(buffer_.data(), egptr(), held_);
    size_t filled = held_;
    while (filled < buffer_.size()) {
        const size_t n = read_(buffer_.data() + filled, buffer_.size() - filled);
        if (n == 0) break;
        filled += n;
    }
    const size_t complete = complete_prefix(buffer_.data(), filled);
    // The loop leaves the buffer short only when a read returned 0, so a sequence unfinished here
    // can never be completed.
    const bool at_end = filled < buffer_.size();
    if ((at_end && complete < filled) || !text::is_valid_utf8(std::string_view(buffer_.data(), complete)))
        throw AppError::io("data.json is not valid UTF-8");
    held_ = filled - complete;
    handed_ += complete;
    setg(buffer_.data(), buffer_.data(), buffer_.data() + complete);
    if (complete == 0) return traits_type::eof();
    return traits_type::to_int_type(*gptr());
}

}  // namespace velmora::export_
