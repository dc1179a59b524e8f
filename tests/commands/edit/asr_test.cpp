/*
 * Checks how recognised speech becomes subtitles, from splitting text into lines to the whole
 * `edit_gen_subtitles_asr` command. The command runs against a cloud process shared by the suite:
 * a test plants the cues the recogniser will answer with, runs the command, then reads the
 * project's subtitles or the journal of requests. The constructor resets that process and clears
 * the tokens before each test, so a test that needs the cloud signs in first. The failing cases
 * also check that the old subtitles remain or that nothing was uploaded.
 */
#include "commands/edit/cue_text.h"
#include "edit_fixture.h"
#include "secure/tokens.h"
#include "services/settings.h"

namespace velmora {

namespace {
using Pieces = std::vector<std::string>;

TEST(SpeechLines, PiecesFitTheLineBudgetAndEndAtBreakMarks) {
    // A piece has at most two lines, and longer text runs on into the next piece. With a budget of
    // 8, the fourth text of 24 characters gives two lines of 8 in one piece and the last 8 in
    // another. Marks at the end of a piece are dropped while the point inside 3.5 stays, a line
    // break in the source is joined, and marks alone give no piece.
    const std::vector<std::tuple<std::string, uint32_t, Pieces>> cases = {
        {"大家好我是小明今天我们一起来学习如何使用这个软件吧",
         15,
         {"大家好我是小明今天我们一起来学\n习如何使用这个软件吧"}},
        {"你好，世界！", 15, {"你好，世界"}},
        {"Version 3.5% release is great and we love it very much",
         15,
         {"Version 3.5% release\nis great and we", "love it very much"}},
        {"这是第一段话这是第二段话这是第三段话这是第四段话",
         8,
         {"这是第一段话这是\n第二段话这是第三", "段话这是第四段话"}},
        {"第一句话说完了。第二\n句", 15, {"第一句话说完了", "第二句"}},
        {"！！！", 15, {}},
    };
    for (const auto& [text, budget, pieces] : cases) EXPECT_EQ(edit::split_short(text, budget), pieces) << text;
    EXPECT_EQ(edit::trim_line("  好的，。 "), "好的");
}

TEST(SpeechLines, TheBudgetFollowsTheProjectsFrame) {
    const std::vector<std::pair<std::string, uint32_t>> cases = {{"9:16", 15}, {"4:3", 15}, {"16:9", 47}, {"1:1", 26}};
    for (const auto& [aspect, budget] : cases)
        EXPECT_EQ(edit::line_budget(edit::target_size(aspect)), budget) << aspect;
}

class AsrTest : public EditFixture {
protected:
    static void SetUpTestSuite() {
        if (!cloud_) cloud_ = new test_support::DevcloudProcess();
    }
    static void TearDownTestSuite() {
        delete cloud_;
        cloud_ = nullptr;
    }

    AsrTest() {
        cloud_->post_control("reset");
        // Tokens left by an earlier test would let the signed-out test upload.
        secure::clear_tokens();
        settings::set(*states.app->pool, "server_base_url", cloud_->base_url());
    }

    // A 9:16 project whose timeline plays one sample with sound and has one old subtitle.
    std::string project_with_sound() {
        const std::string p = make_project("9:16");
        save(p,
             Json::array({media_clip(media_samples::coloured("red", 440), 0, 0),
                          clip("", 5, 0.5, {{"kind", "subtitle"}, {"text", "旧字幕"}, {"out_s", 1}})}),
             Json::array({track(0, "video"), track(5, "subtitle")}));
        return p;
    }

    std::vector<std::string> routes() {
        std::vector<std::string> out;
        for (const auto& e : cloud_->journal())
            out.push_back(e["method"].get<std::string>() + " " + e["route"].get<std::string>());
        return out;
    }

    static test_support::DevcloudProcess* cloud_;
};
test_support::DevcloudProcess* AsrTest::cloud_ = nullptr;

TEST_F(AsrTest, RecognisedCuesBecomeWrappedSubtitles) {
    sign_in(*cloud_);
    const std::string p = project_with_sound();
    // The cues are out of order and have awkward times. The second lasts 200 ms but is expected to
    // show for 0.4 s, the blank one is dropped, and the last starts at -500 and is moved to 0.
    cloud_->post_control("/__dev/asr/cues", {{"cues", Json::parse(R"([
        {"text": "大家好我是小明今天我们一起来学习如何使用这个软件吧", "start_ms": 2000, "end_ms": 7000},
        {"text": "你好，世界！", "start_ms": 1000, "end_ms": 1200},
        {"text": "   ", "start_ms": 0, "end_ms": 900},
        {"text": "开始", "start_ms": -500, "end_ms": 1000.5}
    ])")}});
    ok("edit_gen_subtitles_asr", {{"projectId", p}});

    // By start on the subtitle track: the clamped cue at 0, "你好，世界" at 1 s, the two-line piece at 2 s.
    const std::vector<SubtitleRow> expected = {{0.0, 0.4, "开始", 5},
                                               {1.0, 0.4, "你好，世界", 5},
                                               {2.0, 5.0, "大家好我是小明今天我们一起来学\n习如何使用这个软件吧", 5}};
    // The old subtitle 旧字幕 is not among them: a successful run replaces what was there.
    EXPECT_EQ(subtitles(p), expected);

    // The mix went up once, as 16 kHz mono MP3 as long as the timeline, and was recognised once.
    EXPECT_EQ(routes(), (std::vector<std::string>{"POST /api/v1/upload", "POST /api/v1/ai/subtitle"}));
    std::vector<std::filesystem::path> uploads;
    for (const auto& e : std::filesystem::directory_iterator(cloud_->data_dir() / "uploads"))
        uploads.push_back(e.path());
    ASSERT_FALSE(uploads.empty());
    // The folder may hold more than one file, so the one written last is taken as the mix.
    const Json mix = probe(*std::max_element(uploads.begin(), uploads.end(), [](const auto& a, const auto& b) {
        return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b);
    }));
    ASSERT_EQ(mix["streams"].size(), 1u);
    EXPECT_EQ(mix["streams"][0]["codec_name"], "mp3");
    EXPECT_EQ(mix["streams"][0]["channels"], 1);
    EXPECT_EQ(mix["streams"][0]["sample_rate"], "16000");
    // MP3 stores sound in whole frames, so the length is only close to the clip's 2 s.
    EXPECT_NEAR(std::stod(mix["format"]["duration"].get<std::string>()), 2.0, 0.2);
}

TEST_F(AsrTest, AnEmptyRecognitionFailsAndKeepsTheOldSubtitles) {
    sign_in(*cloud_);
    const std::string p = project_with_sound();
    cloud_->post_control("/__dev/asr/cues", {{"cues", Json::array()}});
    const Json err = fails("edit_gen_subtitles_asr", {{"projectId", p}});
    EXPECT_EQ(err, Json::parse(R"J({"code":"E_PARAM","detail":"语音识别未返回字幕(可能无人声)"})J"));
    // These are the start and length that project_with_sound saved, so the failed run left the
    // subtitle untouched.
    EXPECT_EQ(subtitles(p), (std::vector<SubtitleRow>{{0.5, 1.0, "旧字幕", 5}}));
}

TEST_F(AsrTest, CuesWithoutTextLeaveNoSubtitles) {
    sign_in(*cloud_);
    const std::string p = project_with_sound();
    cloud_->post_control("/__dev/asr/cues", {{"cues", Json::parse(R"([{"text": " "}, {"start_ms": 5}])")}});
    ok("edit_gen_subtitles_asr", {{"projectId", p}});
    // Unlike an empty list, cues that lack text count as a successful answer, so the old subtitle
    // goes and nothing takes its place.
    EXPECT_TRUE(subtitles(p).empty());
}

TEST_F(AsrTest, ATimelineWithoutAudibleClipsFailsBeforeAnyUpload) {
    sign_in(*cloud_);
    const std::string p = make_project();
    const std::string sample = stored(media_samples::coloured("red", 440));
    // Each clip is silent for its own reason: the first is muted itself, the second lies on muted
    // track 1, the third has no file, the fourth is a subtitle and the last has no sound stream.
    save(p,
         Json::array({clip(sample, 0, 0, {{"muted", 1}}), clip(sample, 1, 0), clip("", 2, 0),
                      clip("", 3, 0, {{"kind", "subtitle"}, {"text", "x"}}),
                      clip(stored(media_samples::pattern()), 4, 0)}),  // a picture without sound
         Json::array({track(1, "video", 1)}));
    const Json err = fails("edit_gen_subtitles_asr", {{"projectId", p}});
    EXPECT_EQ(err, Json::parse(R"({"code":"E_PARAM","detail":"时间线没有可识别的音频"})"));
    EXPECT_TRUE(routes().empty());
}

TEST_F(AsrTest, SignedOutTheUploadIsRefused) {
    const std::string p = project_with_sound();
    EXPECT_EQ(fails("edit_gen_subtitles_asr", {{"projectId", p}})["code"], "E_NOT_LOGGED_IN");
    EXPECT_EQ(subtitles(p).size(), 1u);
}

TEST_F(AsrTest, AnUnreadableClipFailsTheMixDownWithFfmpegsWords) {
    sign_in(*cloud_);
    const std::string p = make_project();
    save(p, Json::array({clip("fixtures/missing.mp4", 0, 0)}));
    const Json err = fails("edit_gen_subtitles_asr", {{"projectId", p}});
    EXPECT_EQ(err["code"], "E_FFMPEG");
    const std::string detail = err["detail"];
    EXPECT_TRUE(detail.starts_with("音频合成失败: ")) << detail;
    // After the prefix comes ffmpeg's own message, so only its phrase for a missing file is looked
    // for.
    EXPECT_NE(detail.find("No such file or directory"), std::string::npos) << detail;
    EXPECT_TRUE(routes().empty());
}
}  // namespace

}  // namespace velmora
