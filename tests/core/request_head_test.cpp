// The head of a request is measured before the HTTP library parses it: the sizes hold while the
// bytes arrive, and a body whose length parsers could read two ways is refused.
#include "core/request_head.h"

#include <gtest/gtest.h>

namespace velmora::request_head {

TEST(RequestHead, SizesAndFraming) {
    const std::string start = "POST /ipc/x HTTP/1.1\r\nHost: 127.0.0.1:1\r\n";
    // Builds a header line whose whole length, ending included, is size: the 7 taken off are "X-A:
    // " (5) and the line break (2), so line_of(4000) holds 3993 letters. A size below 7 would wrap
    // around.
    const auto line_of = [](size_t size) { return "X-A: " + std::string(size - 7, 'a') + "\r\n"; };
    // Grows in lines of 4000 bytes until it alone reaches kBlockBytes. No blank line follows it in
    // its case, so the refusal has to come while the head is still open.
    std::string many_lines;
    while (many_lines.size() < kBlockBytes) many_lines += line_of(4000);
    const struct {
        const char* name;
        std::string bytes;
        Verdict verdict;
        uint64_t content_length;
        bool transfer_coded;
    } cases[] = {
        {"no body", start + "\r\n", Verdict::Complete, 0, false},
        {"a length", start + "Content-Length: 12\r\n\r\n{", Verdict::Complete, 12, false},
        {"a length named in capitals, said twice alike", start + "CONTENT-LENGTH: 5\r\ncontent-length:5 \r\n\r\n",
         Verdict::Complete, 5, false},
        {"a transfer coding", start + "Transfer-Encoding: chunked\r\n\r\n", Verdict::Complete, 0, true},
        {"not yet ended", start + "X-A: 1\r\n", Verdict::Incomplete, 0, false},
        {"ended by a bare newline only", start + "\n", Verdict::Incomplete, 0, false},
        {"two different lengths", start + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n", Verdict::BadFraming, 0,
         false},
        {"a length that is no number", start + "Content-Length: -1\r\n\r\n", Verdict::BadFraming, 0, false},
        {"a length too long to hold", start + "Content-Length: 9999999999999999999\r\n\r\n", Verdict::BadFraming, 0,
         false},
        {"a length and a transfer coding", start + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n",
         Verdict::BadFraming, 0, false},
        {"a header line at its size", start + line_of(kLineBytes) + "\r\n", Verdict::Complete, 0, false},
        {"a header line past its size", start + line_of(kLineBytes + 1) + "\r\n", Verdict::HeadersTooLarge, 0, false},
        {"a header line past its size, still arriving", start + "X-A: " + std::string(kLineBytes, 'a'),
         Verdict::HeadersTooLarge, 0, false},
        {"a request line past its size, still arriving", "GET /" + std::string(kLineBytes, 'a'),
         Verdict::RequestLineTooLong, 0, false},
        {"lines within their size past the head's", start + many_lines, Verdict::HeadersTooLarge, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scan scan = request_head::scan(c.bytes);
        EXPECT_EQ(scan.verdict, c.verdict);
        // The 0 and false in the rows of other verdicts are fillers and are not compared.
        if (c.verdict != Verdict::Complete) continue;
        // The size runs through the blank line and leaves the body out: find gives where the last
        // header line's break starts, and 4 steps over that break and the empty line. In the case
        // "a length" the trailing brace therefore stays outside.
        EXPECT_EQ(scan.size, c.bytes.find("\r\n\r\n") + 4);
        EXPECT_EQ(scan.content_length, c.content_length);
        EXPECT_EQ(scan.transfer_coded, c.transfer_coded);
    }
}

}  // namespace velmora::request_head
