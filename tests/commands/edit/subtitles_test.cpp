/*
 * Checks how dialogue becomes subtitle cues, first by calling the splitter directly and then by
 * running edit_gen_subtitles on stored projects. The command tests build a project, episode, shot
 * and take, save clips that play the take, and read back the subtitle rows the command wrote.
 * Those rows are compared by start, length, text and track. A run replaces the cues of the run
 * before it, while a failed run must leave them alone.
 */
#include "commands/edit/cue_text.h"
#include "edit_fixture.h"
#include "support/told_apart_failures.h"

namespace velmora {

namespace {
using Cues = std::vector<std::string>;

// A cue holds at most 22 characters, counted as characters and not bytes: 22 Chinese characters
// stay whole and 23 become 22 and 1. Commas cut only a sentence over that limit, so the short line
// with a comma stays in one piece. A speaker prefix has to start the line and hold no comma;
// leading blanks keep it from being recognised, though the blanks themselves are trimmed. Text of
// nothing but blanks gives no cues.
TEST(DialogueCues, SpeakerPrefixesGoAndSentencesAreCut) {
    const std::vector<std::pair<std::string, Cues>> cases = {
        {"小明：你好！今天天气不错。", {"你好！", "今天天气不错。"}},
        {"旁白: 很久很久以前", {"很久很久以前"}},
        {"  小明：你好", {"小明：你好"}},
        {"时间，地点：早上", {"时间，地点：早上"}},
        {"：冒号开头", {"冒号开头"}},
        {"A: Hello world! How are you?", {"Hello world!", "How are you?"}},
        {"第一行\r\n第二行！第三句？", {"第一行", "第二行！", "第三句？"}},
        {"这是一个非常非常长的句子，里面有很多很多的字，需要被切开来显示在屏幕上才行。",
         {"这是一个非常非常长的句子", "里面有很多很多的字", "需要被切开来显示在屏幕上才行。"}},
        {"abcdefghijklmnopqrstuvwxyz0123456789", {"abcdefghijklmnopqrstuv", "wxyz0123456789"}},
        {"一二三四五六七八九十一二三四五六七八九十一二", {"一二三四五六七八九十一二三四五六七八九十一二"}},
        {"一二三四五六七八九十一二三四五六七八九十一二三", {"一二三四五六七八九十一二三四五六七八九十一二", "三"}},
        {" \n\n ", {}},
    };
    for (const auto& [dialogue, cues] : cases) EXPECT_EQ(edit::split_cues(dialogue), cues) << dialogue;
}

class DialogueSubtitlesTest : public EditFixture {
protected:
    // A shot with dialogue, its take and a clip playing it, on a project with the given tracks.
    std::string project_with_dialogue(const Json& tracks, const std::string& dialogue = "小明：你好！今天天气不错。") {
        const std::string p = make_project();
        const std::string take = make_take(make_shot(make_episode(p, 1), 1, dialogue), "t.mp4", 6.0);
        save(p, Json::array({clip("", 0, 10, {{"take_id", take}, {"in_s", 1}})}), tracks);
        return p;
    }
};

// The take lasts 6 s and the clip enters it at 1 s, so 5 s are visible from 10 s on. The cues have
// 3 and 7 characters, punctuation included: 5 * 3 / 10 = 1.5 s and 5 * 7 / 10 = 3.5 s, the second
// starting at 11.5.
TEST_F(DialogueSubtitlesTest, CuesShareTheClipsVisibleLengthByCharacters) {
    const std::string p = project_with_dialogue(Json::array());
    ok("edit_gen_subtitles", {{"projectId", p}});
    const std::vector<SubtitleRow> expected = {{10.0, 1.5, "你好！", 0}, {11.5, 3.5, "今天天气不错。", 0}};
    EXPECT_EQ(subtitles(p), expected);
    EXPECT_EQ(count("SELECT COUNT(*) FROM edit_clip WHERE kind='subtitle' AND order_key IN ('000000','000001')"), 2);

    // A second run replaces the first run's cues with the same ones.
    ok("edit_gen_subtitles", {{"projectId", p}});
    EXPECT_EQ(subtitles(p), expected);
}

// One of ten characters in a 1 s clip would get 0.1 s and is raised to 0.3. The other cue keeps
// its full 0.9 s share and starts after the raised one, so the cues end at 1.2 s, past the clip's
// end.
TEST_F(DialogueSubtitlesTest, ShortCuesLastAtLeastAThirdOfASecond) {
    const std::string p = make_project();
    const std::string take = make_take(make_shot(make_episode(p, 1), 1, "嗯\n九个字的一句话啊啊"), "t.mp4", 1.0);
    save(p, Json::array({clip("", 0, 0, {{"take_id", take}})}));
    ok("edit_gen_subtitles", {{"projectId", p}});
    const auto rows = subtitles(p);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(std::get<1>(rows[0]), 0.3);
    EXPECT_NEAR(std::get<0>(rows[1]), 0.3, 1e-9);
    EXPECT_NEAR(std::get<1>(rows[1]), 0.9, 1e-9);
}

// An existing subtitle track wins even when a higher track follows it. Without one, the index is
// the highest plus one, or 0 when the project has no tracks, and the track row is stored too.
TEST_F(DialogueSubtitlesTest, SubtitlesGoOnTheSubtitleTrackOrOnePastTheLast) {
    const std::vector<std::pair<Json, int64_t>> cases = {
        {Json::array(), 0},
        {Json::array({track(0, "video"), track(1, "audio")}), 2},
        {Json::array({track(0, "video"), track(3, "subtitle"), track(7, "audio")}), 3},
    };
    for (const auto& [tracks, index] : cases) {
        const std::string p = project_with_dialogue(tracks);
        const Json t = ok("edit_gen_subtitles", {{"projectId", p}});
        for (const auto& c : t["clips"])
            if (c["kind"] == "subtitle") EXPECT_EQ(c["track"], index) << tracks;
        EXPECT_EQ(count("SELECT COUNT(*) FROM edit_track WHERE project_id=? AND idx=? AND kind='subtitle'", {p, index}),
                  1);
    }
}

// Muting a clip does not cost it its cues; being of kind audio does. The same take is used three
// times, and the two picture clips each get a cue at their own start.
TEST_F(DialogueSubtitlesTest, AudioClipsGetNoCuesAndEveryPictureOfTheShotDoes) {
    const std::string p = make_project();
    const std::string take = make_take(make_shot(make_episode(p, 1), 1, "你好。"), "t.mp4", 2.0);
    save(p, Json::array({clip("", 0, 0, {{"take_id", take}, {"muted", 1}}), clip("", 0, 5, {{"take_id", take}}),
                         clip("", 1, 0, {{"take_id", take}, {"kind", "audio"}})}));
    ok("edit_gen_subtitles", {{"projectId", p}});
    const auto rows = subtitles(p);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::get<0>(rows[0]), 0.0);
    EXPECT_EQ(std::get<0>(rows[1]), 5.0);
}

TEST_F(DialogueSubtitlesTest, ARunWithoutDialogueFailsAndKeepsTheOldSubtitles) {
    const std::string p = project_with_dialogue(Json::array());
    ok("edit_gen_subtitles", {{"projectId", p}});
    const auto before = subtitles(p);
    // Dialogue of blanks counts as none. The cues of the first run are still there to be lost,
    // which shows that the failure leaves no deletion behind.
    exec("UPDATE shot SET dialogue='   '");
    const Json err = fails("edit_gen_subtitles", {{"projectId", p}});
    EXPECT_EQ(err, told_apart_failure("no_dialogue"));
    EXPECT_EQ(subtitles(p), before);
}
}  // namespace

}  // namespace velmora
