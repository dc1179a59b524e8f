/*
 * Checks the stored application settings and the parsers for their text values. The first two
 * tests use a fresh database to show which keys have defaults, how a value is replaced and what
 * happens when the table cannot be read. The rest feed texts to the parsers without a database:
 * concurrency always yields a usable number, while the others return no value for bad text so that
 * the caller can keep its own.
 */
#include "services/settings.h"

#include "core/app_error.h"
#include "db/migrations.h"
#include "services/cloud_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velmora {

TEST(Settings, DefaultsAndUpserts) {
    TempDir dir;
    auto pool = db::init((dir / "velmora.db").string());
    EXPECT_EQ(settings::get(*pool, "resolution"), "720p");
    EXPECT_EQ(settings::get(*pool, "concurrency"), "1");
    EXPECT_EQ(settings::get(*pool, "server_base_url"), settings::builtin_server_base_url());
    // This key has no default, and the next line shows that keys are case-sensitive.
    EXPECT_EQ(settings::get(*pool, "model_llm"), std::nullopt);
    EXPECT_EQ(settings::get(*pool, "Resolution"), std::nullopt);
    EXPECT_EQ(settings::get_or(*pool, "video_ref_limit", "4"), "4");

    settings::set(*pool, "resolution", "1080p");
    settings::set(*pool, "resolution", "4k");
    EXPECT_EQ(settings::get(*pool, "resolution"), "4k");
    settings::set(*pool, "server_base_url", "");
    // An empty text is a stored value and does not bring the default back.
    EXPECT_EQ(settings::get(*pool, "server_base_url"), "");
    auto conn = pool->acquire();
    SQLite::Statement count(*conn, "SELECT count(*) FROM app_setting WHERE key='resolution'");
    count.executeStep();
    // Two writes to one key must leave a single row, the later value replacing the earlier.
    EXPECT_EQ(count.getColumn(0).getInt(), 1);
}

TEST(Settings, UnreadableDatabase) {
    TempDir dir;
    auto pool = db::init((dir / "velmora.db").string());
    { (*pool->acquire()).exec("DROP TABLE app_setting"); }
    EXPECT_THROW(settings::get(*pool, "resolution"), AppError);
    // Unlike get(), get_or() gives its fallback even when the database cannot be read.
    EXPECT_EQ(settings::get_or(*pool, "resolution", "fallback"), "fallback");
}

// The result stays within 1 to 64. Zero and unreadable text give 1, and "100" is cut to 64. The
// largest unsigned 64-bit number is still read and cut to 64, but one more overflows, counts as
// unreadable and gives 1.
TEST(Settings, ConcurrencyParsing) {
    struct Case {
        const char* text;
        unsigned permits;
    } cases[] = {{"4", 4},
                 {"+3", 3},
                 {" 3", 1},
                 {"3 ", 1},
                 {"-1", 1},
                 {"3.0", 1},
                 {"", 1},
                 {"0", 1},
                 {"+", 1},
                 {"-", 1},
                 {"123456789012345678901", 1},
                 {"100", 64},
                 {"18446744073709551615", 64},
                 {"18446744073709551616", 1}};
    for (const auto& c : cases) EXPECT_EQ(settings::parse_concurrency(c.text), c.permits) << '"' << c.text << '"';
}

// Takes at most ten whole numbers from 0 to 60000, separated by commas without blanks. One bad
// entry rejects the whole list.
TEST(Settings, DownloadRetryPausesParsing) {
    using ms = std::chrono::milliseconds;
    using Pauses = std::vector<ms>;
    struct Case {
        const char* text;
        std::optional<Pauses> pauses;  // none: the product's pauses stay
    } cases[] = {
        {"500,1000,2000", Pauses{ms(500), ms(1000), ms(2000)}},
        {"20", Pauses{ms(20)}},
        {"0,0", Pauses{ms(0), ms(0)}},
        {"", Pauses{}},
        {"60000", Pauses{ms(60000)}},
        {"1,1,1,1,1,1,1,1,1,1", Pauses(10, ms(1))},
        {"1,1,1,1,1,1,1,1,1,1,1", std::nullopt},
        {"60001", std::nullopt},
        {"-5", std::nullopt},
        {"20,", std::nullopt},
        {",20", std::nullopt},
        {"20, 40", std::nullopt},
        {"1.5", std::nullopt},
        {"unset", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(settings::parse_retry_pauses(c.text), c.pauses) << '"' << c.text << '"';
}

// Exactly two numbers are needed, the first at least 1 and the second no smaller than the first
// and at most 60000. Equal values such as "20,20" are accepted, while "200,100" is rejected for
// its order.
TEST(Settings, JobPollDelaysParsing) {
    using ms = std::chrono::milliseconds;
    struct Case {
        const char* text;
        std::optional<settings::PollDelays> delays;  // none: the product's delays stay
    } cases[] = {
        {"5000,30000", settings::PollDelays{ms(5000), ms(30000)}},
        {"20,20", settings::PollDelays{ms(20), ms(20)}},
        {"1,60000", settings::PollDelays{ms(1), ms(60000)}},
        {"0,100", std::nullopt},
        {"200,100", std::nullopt},
        {"100", std::nullopt},
        {"100,200,300", std::nullopt},
        {"100,60001", std::nullopt},
        {"", std::nullopt},
        {"unset", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(settings::parse_poll_delays(c.text), c.delays) << '"' << c.text << '"';
}

// Accepts whole milliseconds from 1 to 86400000, which is 24 hours. Values outside that range are
// rejected rather than cut to it, and so is a unit as in "2s".
TEST(Settings, ForeignAnswerLimitParsing) {
    using ms = std::chrono::milliseconds;
    struct Case {
        const char* text;
        std::optional<ms> limit;  // none: the product's 10 minutes stay
    } cases[] = {
        {"600000", ms(600000)},     {"1", ms(1)},         {"86400000", ms(86400000)}, {"0", std::nullopt},
        {"86400001", std::nullopt}, {"-5", std::nullopt}, {"2s", std::nullopt},       {"", std::nullopt},
        {"unset", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings::parse_foreign_answer_limit(c.text), c.limit) << '"' << c.text << '"';
}

}  // namespace velmora
