/*
 * Walks the received bytes line by line and reports whether a request head is whole, too large or
 * badly framed. Nothing is kept between calls: each scan() starts again at the first byte, so it
 * must be given everything received so far.
 */
#include "core/request_head.h"

#include <algorithm>
#include <cctype>

namespace velmora::request_head {

namespace {
// The name must be passed in lower case, because only the line's characters are lowered before
// comparing. The size test comes first and keeps both the colon lookup and the comparison inside
// the line.
bool named(std::string_view line, std::string_view name) {
    return line.size() > name.size() && line[name.size()] == ':' &&
           std::equal(name.begin(), name.end(), line.begin(),
                      [](char lower, char given) { return std::tolower(static_cast<unsigned char>(given)) == lower; });
}

std::string_view value_of(std::string_view line) {
    line.remove_prefix(line.find(':') + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line;
}

std::optional<uint64_t> decimal(std::string_view text) {
    // Eighteen digits reach at most 999999999999999999, which fits in 64 bits, so the sum below
    // cannot overflow.
    if (text.empty() || text.size() > 18) return std::nullopt;
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
}
}  // namespace

Scan scan(std::string_view bytes) {
    Scan result;
    std::optional<uint64_t> length;
    bool first = true;
    size_t at = 0;
    while (true) {
        const size_t newline = bytes.find('\n', at);
        // The newline counts towards the size, and an unfinished line counts with what has
        // arrived: "Host: a" is 7 bytes, and 9 once its "\r\n" is there.
        const size_t line_size = (newline == std::string_view::npos ? bytes.size() : newline + 1) - at;
        // A line is refused as soon as it is too long, whether or not its end has come.
        if (line_size > kLineBytes) {
            result.verdict = first ? Verdict::RequestLineTooLong : Verdict::HeadersTooLarge;
            return result;
        }
        // With 32000 bytes behind it, a line of 768 still fits and one of 769 is refused.
        if (at + line_size > kBlockBytes) {
            result.verdict = Verdict::HeadersTooLarge;
            return result;
        }
        if (newline == std::string_view::npos) return result;
        std::string_view line = bytes.substr(at, line_size);
        at += line_size;
        // An empty first line stands in the request line's place and does not end the head.
        if (!first && line == "\r\n") break;  // as the library reads it: a bare newline ends nothing
        first = false;
        line.remove_suffix(line.ends_with("\r\n") ? 2 : 1);
        if (named(line, "content-length")) {
            const auto n = decimal(value_of(line));
            // A repeated length is accepted only when it agrees: 5 and 5 pass, 5 and 6 are
            // refused.
            if (!n || (length && *length != *n)) {
                result.verdict = Verdict::BadFraming;
                return result;
            }
            length = n;
        } else if (named(line, "transfer-encoding")) {
            result.transfer_coded = true;
        }
    }
    // A length and a transfer coding together read differently by different parsers.
    if (length && result.transfer_coded) {
        result.verdict = Verdict::BadFraming;
        return result;
    }
    result.verdict = Verdict::Complete;
    // The blank line is already counted, so the body begins at this offset.
    result.size = at;
    result.content_length = length.value_or(0);
    return result;
}

}  // namespace velmora::request_head
