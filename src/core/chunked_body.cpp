/*
 * Follows the framing of a chunked HTTP body as its bytes arrive, without keeping the payload, and
 * tells when the body ends or breaks the format. take() may be called with pieces cut anywhere,
 * since the position is held in members between calls. It skips payload in bulk and gives each
 * framing byte to take_byte, which moves through size line, data, line end and closing blank line.
 */
#include "core/chunked_body.h"

#include "core/request_head.h"

#include <algorithm>

namespace velmora {

namespace {
// A size of 15 hexadecimal digits is far past any payload limit and cannot overflow.
constexpr unsigned kSizeDigits = 15;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// "4\r\nabcd\r\n0\r\n\r\n" gives Ended at its last byte, and Reading for any shorter piece of it
// from the start. A refusal is final: later calls return Refused whatever they bring.
ChunkedBody::Verdict ChunkedBody::take(std::string_view bytes) {
    while (!bytes.empty()) {
        if (refused_) return Verdict::Refused;
        if (part_ == Part::Data) {
            // The piece may end inside the chunk: with 10 bytes left and 4 at hand, 4 are skipped
            // and 6 remain for the next call. The minimum is taken in 64 bits, so the cast cannot
            // cut it.
            const auto n = static_cast<size_t>(std::min<uint64_t>(left_, bytes.size()));
            left_ -= n;
            bytes.remove_prefix(n);
            if (left_ == 0) part_ = Part::DataEnd;
            continue;
        }
        if (take_byte(bytes.front()) == Verdict::Refused) return Verdict::Refused;
        bytes.remove_prefix(1);
    }
    if (refused_) return Verdict::Refused;
    return part_ == Part::Done ? Verdict::Ended : Verdict::Reading;
}

ChunkedBody::Verdict ChunkedBody::refuse() {
    refused_ = true;
    return Verdict::Refused;
}

ChunkedBody::Verdict ChunkedBody::take_byte(char c) {
    // Counts framing bytes since the last line end, so an endless extension is refused. Payload
    // does not pass through here and is not counted.
    if (++line_ > request_head::kLineBytes) return refuse();
    switch (part_) {
    case Part::Size:
        if (const int digit = hex_value(c); digit >= 0) {
            // Leading zeros count as digits too, so a 16th digit is refused whatever its value.
            if (++digits_ > kSizeDigits) return refuse();
            // "1A" goes from 1 to 1 * 16 + 10 = 26. For a later chunk left_ starts at zero again,
            // because the data before it was counted down to nothing.
            left_ = left_ * 16 + static_cast<uint64_t>(digit);
            return Verdict::Reading;
        }
        // A size line needs at least one digit, so an empty line or a bare ";" is refused.
        if (digits_ == 0) return refuse();
        if (c == '\r') part_ = Part::SizeEnd;
        else if (c == ';' || c == ' ' || c == '\t') part_ = Part::Extension;  // an extension, ignored
        else return refuse();
        return Verdict::Reading;
    case Part::Extension:
        // Everything up to the carriage return is skipped, but a newline without one is refused.
        if (c == '\r') part_ = Part::SizeEnd;
        else if (c == '\n') return refuse();
        return Verdict::Reading;
    case Part::SizeEnd:
        if (c != '\n') return refuse();
        line_ = 0;
        // A size of zero, however many zeros spell it, marks the last chunk, which has no data.
        part_ = left_ == 0 ? Part::Last : Part::Data;
        return Verdict::Reading;
    case Part::DataEnd:
    case Part::Last:  // the library takes no trailer fields: the blank line comes at once
        if (c != '\r') return refuse();
        part_ = part_ == Part::Last ? Part::LastNewline : Part::DataEndNewline;
        return Verdict::Reading;
    case Part::DataEndNewline:
    case Part::LastNewline:
        if (c != '\n') return refuse();
        line_ = 0;
        // Resets the digit count for the next size line.
        digits_ = 0;
        part_ = part_ == Part::LastNewline ? Part::Done : Part::Size;
        return Verdict::Reading;
    // take() handles Data itself, so in practice a byte arrives here only after the body is done.
    case Part::Data:
    case Part::Done:
        break;
    }
    return refuse();  // bytes past the body's end
}

}  // namespace velmora
