#include "support/side_by_side.h"

#include <gtest/gtest.h>

namespace velmora {

// A figure printed the wrong way up reads as its opposite: every ratio is ours ÷ reference.
TEST(BenchRatios, AreOursOverReferenceRoundByRound) {
    struct Case {
        const char* what;
        std::vector<double> ours, reference;
        bench::Spread wanted;
    };
    const std::vector<Case> cases = {
        {"slower than the reference reads above one", {2, 4, 6}, {1, 2, 2}, {2, 2, 3}},
        {"faster than the reference reads below one", {1, 1, 1}, {4, 2, 5}, {0.2, 0.25, 0.5}},
        // Not the ratio of the sides' medians (3 ÷ 5): a load change weighs on one round's sides alike.
        {"taken within each round", {2, 3, 10}, {1, 6, 5}, {0.5, 2, 2}},
        {"one round", {5}, {2}, {2.5, 2.5, 2.5}},
    };
    for (const auto& c : cases) {
        const bench::Spread got = bench::ratios(c.ours, c.reference);
        EXPECT_DOUBLE_EQ(got.min, c.wanted.min) << c.what;
        EXPECT_DOUBLE_EQ(got.median, c.wanted.median) << c.what;
        EXPECT_DOUBLE_EQ(got.max, c.wanted.max) << c.what;
    }
}

TEST(BenchRatios, NeedTheSameRoundsOnBothSides) {
    EXPECT_THROW(bench::ratios({1, 2}, {1}), std::invalid_argument);
    EXPECT_THROW(bench::ratios({}, {}), std::invalid_argument);
}

TEST(BenchRatios, PrintedLineNamesTheDirection) {
    EXPECT_EQ(bench::ratio_line("velmora serve", "bare server", bench::ratios({3, 2, 4}, {2, 2, 2})),
              "  ratio velmora serve ÷ bare server: min 1.000  median 1.500  max 2.000\n");
}

}  // namespace velmora
