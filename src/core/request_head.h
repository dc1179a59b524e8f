#pragma once
// Reads the head of an HTTP request (its request line and header lines) from the bytes a
// connection has sent so far, keeping to fixed sizes: the library's own line reader grows
// without end while a line lacks its newline, so every head is measured here before the
// library parses it, and a head past the sizes is refused while it arrives.
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::request_head {

constexpr size_t kLineBytes = 8192;    // the request line, and each header line (see request_head_cookies.h)
constexpr size_t kBlockBytes = 32768;  // the whole head

enum class Verdict {
    Incomplete,          // no blank line yet, and nothing past the sizes
    Complete,            // a whole head within the sizes
    RequestLineTooLong,  // answer 414
    HeadersTooLarge,     // a header line or the whole head past its size: answer 431
    CookiesTooLarge,     // a Cookie line past what a browser sends (see request_head_cookies.h): 431
    BadFraming,          // a body length that cannot be trusted: answer 400
};

struct Scan {
    Verdict verdict = Verdict::Incomplete;
    size_t size = 0;              // bytes of a complete head, through its blank line
    uint64_t content_length = 0;  // the body's declared length (0 when none is declared)
    bool transfer_coded = false;  // the body is framed by a transfer coding, its length unknown
};

Scan scan(std::string_view bytes);

}  // namespace velmora::request_head
