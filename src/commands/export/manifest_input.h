#pragma once
#include <cstdint>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::export_ {

// The bytes of "data.json" as the parser takes them, read from the archive in large pieces.
// Each piece is checked to be UTF-8 before the parser sees any of it ("E_IO" when not), and
// each stretch of the document is held to the bytes allowed for it, so that a package whose
// record never ends cannot make the parser buffer it without bound ("E_PARAM").
class ManifestInput : public std::streambuf {
public:
    // Fills the buffer with up to `size` bytes and returns how many; 0 at the end.
    using Read = std::function<size_t(char* buffer, size_t size)>;
    explicit ManifestInput(Read read);

    // From the next byte on, at most `bytes` more may be read before allow() is called again;
    // past them reading fails with `refusal`.
    void allow(uint64_t bytes, std::string refusal);
    // Whether the document begins with these bytes; reads its first piece.
    bool begins_with(std::string_view bytes);

protected:
    int_type underflow() override;

private:
    // The bytes handed to the parser so far.
    uint64_t position() const { return handed_ - static_cast<uint64_t>(egptr() - gptr()); }

    Read read_;
    std::vector<char> buffer_;
    size_t held_ = 0;  // bytes after egptr() that end in an unfinished UTF-8 sequence
    uint64_t handed_ = 0;
    uint64_t limit_ = 0;  // position past which the current stretch may not go
    std::string refusal_;
};

}  // namespace velmora::export_
