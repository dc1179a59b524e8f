/*
 * Checks small building blocks one at a time: id generation, the clock, text helpers that count
 * characters rather than bytes, and the turning of exceptions into AppError. The tests share no
 * state of their own, so their order does not matter.
 */
#include "core/app_error.h"
#include "core/text.h"
#include "db/ids.h"
#include "db/row.h"
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>
#include <set>
#include <thread>

TEST(Ids, VersionSevenTextStrictlyIncreasing) {
    std::vector<std::string> ids;
    for (int i = 0; i < 5000; ++i) ids.push_back(db::new_id());
    // Ids made in a tight loop can share a millisecond, so the timestamp alone would not keep them
    // rising. Fixed length and lower-case hex make comparing text the same as comparing values.
    for (size_t i = 0; i < ids.size(); ++i) {
        const auto& id = ids[i];
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[8], '-');
        EXPECT_EQ(id[13], '-');
        EXPECT_EQ(id[18], '-');
        EXPECT_EQ(id[23], '-');
        EXPECT_EQ(id[14], '7');
        // The variant's two top bits are 10, which leaves 8, 9, a or b for this digit.
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
        for (char ch : id) EXPECT_TRUE(ch == '-' || (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'));
        if (i > 0) EXPECT_LT(ids[i - 1], id);
    }
}

TEST(Ids, IncreasingAcrossThreads) {
    // Sized before the threads start, so the references they hold stay valid; each thread fills
    // its own vector and needs no lock.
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
    // 4 threads times 2000 ids: a duplicate between threads would shrink the set. Order is checked
    // only within a thread.
    EXPECT_EQ(all.size(), 8000u);
}

TEST(Clock, MillisecondsSinceEpoch) {
    const auto now = db::now_ms();
    EXPECT_GT(now, 1700000000000);  // after 2023
    EXPECT_LT(now, 4102444800000);  // before 2100
}

TEST(Text, TrimAndCut) {
    struct Case {
        const char* in;
        const char* trimmed;
    } cases[] = {
        {"  a b  ", "a b"}, {"\u3000标题\u3000", "标题"}, {"\t\n\u00a0x\u2003", "x"}, {"\u3000 \u2028", ""},
        {"", ""},           {"a\u3000b", "a\u3000b"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::trim(c.in), c.trimmed) << c.in;
    // Three characters are kept here, which is nine bytes.
    EXPECT_EQ(text::cut_chars("星澜影坊abc", 3), "星澜影");
    EXPECT_EQ(text::cut_chars("ab", 5), "ab");
    EXPECT_EQ(text::char_count("星澜a"), 3u);
    EXPECT_TRUE(text::is_valid_utf8("星澜"));
    // The first two bytes of a three-byte character, cut short.
    EXPECT_FALSE(text::is_valid_utf8(std::string("\xe6\x98", 2)));
    // An overlong form, which UTF-8 forbids.
    EXPECT_FALSE(text::is_valid_utf8("\xc0\xaf"));
}

TEST(AppErrors, Conversions) {
    SQLite::Database memory(":memory:");
    SQLite::Statement nothing(memory, "SELECT 1 WHERE 0");
    try {
        db::expect_row(nothing);
        ADD_FAILURE() << "a query without rows passed";
    } catch (const std::exception& e) {
        EXPECT_EQ(AppError::from(e).to_json().dump(), R"({"code":"E_NOT_FOUND","detail":"row not found"})");
    }
    auto constraint = AppError::from(SQLite::Exception("UNIQUE constraint failed: episode.project_id, episode.no"));
    EXPECT_STREQ(constraint.code(), "E_DB");
    EXPECT_EQ(constraint.detail(), "UNIQUE constraint failed: episode.project_id, episode.no");
    auto file =
        AppError::from(std::filesystem::filesystem_error("cannot read", std::error_code(2, std::generic_category())));
    EXPECT_STREQ(file.code(), "E_IO");
    EXPECT_EQ(AppError::param("").to_json().dump(), R"({"code":"E_PARAM","detail":""})");
    EXPECT_TRUE(is_known_error_code("E_PKG_VERSION"));
    EXPECT_FALSE(is_known_error_code("E_AUTH_TOKEN"));
}
