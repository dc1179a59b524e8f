/*
 * Checks that db::new_id gives version 7 UUID text that sorts in order of creation, also within
 * each of several threads, and that the clock counts milliseconds.
 */
#include "db/ids.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace velmora {

TEST(Ids, VersionSevenTextStrictlyIncreasing) {
    std::vector<std::string> ids;
    for (int i = 0; i < 5000; ++i) ids.push_back(db::new_id());
    for (size_t i = 0; i < ids.size(); ++i) {
        const auto& id = ids[i];
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[8], '-');
        EXPECT_EQ(id[13], '-');
        EXPECT_EQ(id[18], '-');
        EXPECT_EQ(id[23], '-');
        EXPECT_EQ(id[14], '7');
        // The variant's top bits are 10, which leaves 8, 9, a or b for this digit.
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
        for (char ch : id) EXPECT_TRUE(ch == '-' || (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'));
        // Ids made within the same millisecond must still rise.
        if (i > 0) EXPECT_LT(ids[i - 1], id);
    }
}

TEST(Ids, IncreasingAcrossThreads) {
    // Sized up front because each thread keeps a reference to its own element.
    std::vector<std::vector<std::string>> per_thread(4);
    std::vector<std::thread> threads;
    for (auto& out : per_thread)
        threads.emplace_back([&out] {
            for (int i = 0; i < 2000; ++i) out.push_back(db::new_id());
        });
    for (auto& t : threads) t.join();
    std::set<std::string> all;
    for (const auto& out : per_thread) {
        for (size_t i = 1; i < out.size(); ++i) EXPECT_LT(out[i - 1], out[i]);
        all.insert(out.begin(), out.end());
    }
    // A set drops duplicates, so 4 times 2000 shows that no two threads got the same id.
    EXPECT_EQ(all.size(), 8000u);
}

TEST(Clock, MillisecondsSinceEpoch) {
    const auto now = db::now_ms();
    EXPECT_GT(now, 1700000000000);  // after 2023
    EXPECT_LT(now, 4102444800000);  // before 2100
}

}  // namespace velmora
