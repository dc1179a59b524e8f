/*
 * Runs byte_range::parse over a table of Range headers and file sizes and checks whether each asks
 * for the whole file, a part of it or something that cannot be satisfied.
 */
#include "shell/facilities/byte_range.h"

#include <gtest/gtest.h>

namespace velmora {

using byte_range::Kind;

TEST(ByteRange, ReadsTheRangesMediaElementsAsk) {
    // Both ends are inclusive, so "bytes=10-19" is 10 bytes long. first and last matter for
    // Partial rows only; the others leave them at zero.
    struct Case {
        std::optional<std::string_view> header;
        uint64_t size;
        Kind kind;
        uint64_t first = 0, last = 0;
    };
    // A header that is malformed or not supported counts as no header, while a well-formed one
    // that reaches no byte is Unsatisfiable. In a file of 100 bytes the last position is 99, so
    // "bytes=99-99" yields one byte and "bytes=100-" none. A suffix counts from the end: 100 - 30
    // = 70 is the first position for "bytes=-30". An empty file has no position 0, so even
    // "bytes=0-" fails.
    const Case cases[] = {
        {std::nullopt, 100, Kind::Whole},
        {"bytes=0-", 100, Kind::Partial, 0, 99},
        {"bytes=10-19", 100, Kind::Partial, 10, 19},
        {"bytes=90-500", 100, Kind::Partial, 90, 99},  // clipped to the file
        {"bytes=99-99", 100, Kind::Partial, 99, 99},
        {"bytes=-30", 100, Kind::Partial, 70, 99},  // the last 30 bytes
        {"bytes=-500", 100, Kind::Partial, 0, 99},
        {" bytes=5-6 ", 100, Kind::Partial, 5, 6},
        {"bytes=100-", 100, Kind::Unsatisfiable},
        {"bytes=200-300", 100, Kind::Unsatisfiable},
        {"bytes=-0", 100, Kind::Unsatisfiable},
        {"bytes=0-", 0, Kind::Unsatisfiable},
        {"bytes=20-10", 100, Kind::Whole},    // invalid: ignored
        {"bytes=0-1,5-6", 100, Kind::Whole},  // several ranges: served whole
        {"items=0-5", 100, Kind::Whole},
        {"bytes=abc-", 100, Kind::Whole},
        {"bytes=5", 100, Kind::Whole},
        {"bytes=-", 100, Kind::Whole},
        {"bytes=18446744073709551616-", 100, Kind::Whole},  // does not fit 64 bits
    };
    for (const auto& c : cases) {
        const auto r = byte_range::parse(c.header, c.size);
        const std::string what(c.header.value_or("(none)"));
        // A wrong kind ends the test here, since the range would then say nothing useful.
        ASSERT_EQ(r.kind, c.kind) << what;
        if (c.kind == Kind::Partial) {
            EXPECT_EQ(r.range.first, c.first) << what;
            EXPECT_EQ(r.range.last, c.last) << what;
            EXPECT_EQ(r.range.length(), c.last - c.first + 1) << what;
        }
    }
}

}  // namespace velmora
