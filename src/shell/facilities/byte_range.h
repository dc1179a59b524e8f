#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::byte_range {

// One inclusive range of bytes of a file.
struct Range {
    uint64_t first;
    uint64_t last;
    uint64_t length() const { return last - first + 1; }
};

enum class Kind {
    Whole,          // no usable Range header: answer 200 with the whole file
    Partial,        // answer 206 with `range`
    Unsatisfiable,  // answer 416
};

struct Request {
    Kind kind;
    Range range{};
};

// Reads a Range header ("bytes=0-", "bytes=100-199", "bytes=-500") against a file of `size`
// bytes. Headers this shell does not serve (other units, several ranges, bad syntax) ask
// for the whole file, as HTTP lets a server ignore them.
Request parse(std::optional<std::string_view> header, uint64_t size);
}  // namespace velmora::byte_range
