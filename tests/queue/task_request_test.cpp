/*
 * Pins the text and number formats that the task queue depends on: the stored request, the
 * service's job answer, data URLs for reference files, poll delays and the start of a day. Reading
 * is deliberately uneven. A stored request with a wrong type is refused whole, while a job answer
 * loses just the members that don't fit.
 */
#include "queue/task_request.h"

#include "commands/task/task_commands.h"
#include "queue/job_worker.h"
#include "services/cloud_settings.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velmora {

// Unset members are still written: text as "", numbers as 0 and the optional ids as null. The
// comparison is on the exact text, so a change of member order fails too.
TEST(TaskRequest, WritesAllTwelveMembersInOrder) {
    TaskRequest r;
    r.prompt = "p";
    r.project_id = "proj";
    r.ref_paths = {"https://x/a.jpg"};
    r.duration_s = 5;
    EXPECT_EQ(r.to_text(),
              R"({"prompt":"p","ref_paths":["https://x/a.jpg"],"duration_s":5,"resolution":"","ratio":"","n":0,)"
              R"("quality":"","first_frame":"","project_id":"proj","episode_id":null,"shot_id":null,"asset_id":null})");
    auto back = TaskRequest::parse(r.to_text());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ref_paths, r.ref_paths);
    EXPECT_FALSE(back->shot_id);
}

// Prompt and project_id are required, while member order and unknown members don't matter. Null is
// accepted for the optional shot_id but not for duration_s. A repeated member makes the text
// unreadable instead of letting the last one win.
TEST(TaskRequest, StrictReading) {
    struct Case {
        const char* text;
        bool readable;
    } cases[] = {
        {R"({"prompt":"p","project_id":"x"})", true},
        {R"({"project_id":"x","prompt":"p","extra":1,"shot_id":null})", true},
        {R"({"prompt":"p"})", false},
        {R"({"project_id":"x"})", false},
        {R"({"prompt":"p","project_id":"x","duration_s":"5"})", false},
        {R"({"prompt":"p","project_id":"x","duration_s":null})", false},
        {R"({"prompt":"p","project_id":"x","duration_s":5.5})", false},
        {R"({"prompt":"p","project_id":"x","prompt":"q"})", false},
        {R"({"prompt":"p","project_id":"x","ref_paths":[1]})", false},
        {R"({"prompt":"p","project_id":"x","shot_id":7})", false},
        {"not json", false},
        {"[]", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TaskRequest::parse(c.text).has_value(), c.readable) << c.text;
    auto minimal = TaskRequest::parse(R"({"prompt":"p","project_id":"x"})");
    EXPECT_EQ(minimal->duration_s, 0);
    EXPECT_TRUE(minimal->ref_paths.empty());
    EXPECT_EQ(minimal->resolution, "");
}

TEST(JobWorker, ParseJobAndDataUrls) {
    // The 2 among the image addresses is skipped and its neighbours keep their order. The error
    // code 5 isn't text, so it reads as absent.
    auto job = queue::parse_job(Json::parse(
        R"({"status":"succeeded","result":{"video_url":"http://v","image_urls":["a",2,"b"]},"error_code":5})"));
    EXPECT_EQ(job.status, "succeeded");
    EXPECT_EQ(job.video_url, "http://v");
    EXPECT_EQ(job.image_urls, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(job.error_code);
    EXPECT_EQ(queue::parse_job(Json::parse(R"({"result":null})")).status, "");

    TempDir dir;
    for (const char* name : {"a.webp", "b.png", "c.PNG", "d.jpg", "e"}) std::ofstream(dir / name) << "hi";
    // The type comes from the extension, matched by case: "c.PNG" isn't ".png" and falls back to
    // JPEG, as does a name with no extension. The content "hi" isn't examined, and encodes to
    // aGk=.
    EXPECT_EQ(queue::data_url(dir / "a.webp"), "data:image/webp;base64,aGk=");
    EXPECT_EQ(queue::data_url(dir / "b.png"), "data:image/png;base64,aGk=");
    EXPECT_EQ(queue::data_url(dir / "c.PNG"), "data:image/jpeg;base64,aGk=");
    EXPECT_EQ(queue::data_url(dir / "e"), "data:image/jpeg;base64,aGk=");
    EXPECT_EQ(queue::data_url(dir / "missing.jpg"), std::nullopt);
}

TEST(JobWorker, PollDelaysGrowByHalfToThirty) {
    using ms = std::chrono::milliseconds;
    struct Case {
        settings::PollDelays delays;
        std::vector<ms> expected;
    } cases[] = {
        {{}, {ms(5000), ms(7500), ms(11250), ms(16875), ms(25312), ms(30000), ms(30000), ms(30000)}},
        {{ms(20), ms(50)}, {ms(20), ms(30), ms(45), ms(50), ms(50), ms(50), ms(50), ms(50)}},
        {{ms(1), ms(3)}, {ms(1), ms(2), ms(3), ms(3), ms(3), ms(3), ms(3), ms(3)}},
    };
    // Each delay is fed back in to get the next. From 16875 half more is 25312.5, kept as 25312;
    // the next would be 37968 and is held at 30000. From 1 the next must be 2, because a result
    // cut down to 1 would never grow.
    for (const auto& c : cases) {
        std::vector<ms> delays;
        for (ms d = c.delays.first; delays.size() < 8; d = c.delays.after(d)) delays.push_back(d);
        EXPECT_EQ(delays, c.expected) << c.delays.first.count() << "," << c.delays.ceiling.count();
    }
}

TEST(TaskStats, DayStartsAtMidnightInUtcPlusEight) {
    constexpr int64_t day = 86400000, eight_hours = 28800000;
    // This is 19999 whole UTC days plus 16 hours, so rounding down to a UTC day would land 16
    // hours too early. The checks take the first and last millisecond of the day and the one just
    // before it.
    const int64_t midnight_utc8 = 20000 * day - eight_hours;  // 16:00 UTC the day before
    EXPECT_EQ(day_start_utc8(midnight_utc8), midnight_utc8);
    EXPECT_EQ(day_start_utc8(midnight_utc8 - 1), midnight_utc8 - day);
    EXPECT_EQ(day_start_utc8(midnight_utc8 + day - 1), midnight_utc8);
}

}  // namespace velmora
