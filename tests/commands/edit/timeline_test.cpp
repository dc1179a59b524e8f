/*
 * Exercises the stored timeline through edit_get, edit_save and edit_auto_import, with the
 * database counted directly where the reply alone would not show what was stored. A save replaces
 * the project's clips and tracks as one unit, so the failure tests first save a clip to keep and
 * then look for it again. Reading joins each clip with its take and fills in defaults, and
 * auto-import rebuilds the clips from the shots' takes. Malformed arguments come back as rejected
 * text, whereas a failure inside the command comes back as a JSON error.
 */
#include "edit_fixture.h"

namespace velmora {

namespace {
using TimelineTest = EditFixture;

// The track a reply shows when the project has no track rows. Auto-import stores a row of the same
// form when there is none.
const Json kDefaultTrack = Json::array({{{"idx", 0}, {"kind", "video"}, {"locked", 0}, {"muted", 0}}});

// Takes an OJson because the result is compared with a list in order, so the members must still
// stand as they did in the reply.
std::vector<std::string> keys_of(const OJson& clip) {
    std::vector<std::string> out;
    for (const auto& [k, v] : clip.items()) out.push_back(k);
    return out;
}

// An unknown project is not an error for edit_get: it reads as an empty timeline. The default
// track is made up for the reply, so the table must still be empty afterwards.
TEST_F(TimelineTest, ProjectWithoutTracksShowsOneVideoTrackAndStoresNothing) {
    const Json t = ok("edit_get", {{"projectId", "no-such-project"}});
    EXPECT_EQ(t["clips"], Json::array());
    EXPECT_EQ(t["tracks"], kDefaultTrack);
    EXPECT_EQ(count("SELECT COUNT(*) FROM edit_track"), 0);

    const std::string p = make_project();
    save(p, Json::array(), Json::array());
    EXPECT_EQ(ok("edit_get", {{"projectId", p}})["tracks"], kDefaultTrack);
}

// The clips are saved out of order, and the reply sorts them by track number, negative ones first,
// then by start. The expected positions used below follow from that: index 0 is the audio clip on
// track -3, and index 1 is the clip on track 0 saved with few members.
TEST_F(TimelineTest, SavedClipsComeBackByTrackThenStartWithDefaultsFilledIn) {
    const std::string p = make_project();
    save(p,
         Json::array({clip("b.mp4", 1, 5.0),
                      clip("a.mp4", 1, 2.0),
                      clip("c.mp4", -3, 9.0, {{"out_s", 4.5}, {"volume", 0.5}, {"muted", 1}, {"kind", "audio"}}),
                      {{"take_id", ""},
                       {"track", 0},
                       {"start_s", 1},
                       {"in_s", 0.25},
                       {"transition", "fade"},
                       {"transition_dur", 0}}}),
         Json::array({track(1, "video", 1), track(-3, "audio")}));

    const Json t = ok("edit_get", {{"projectId", p}});
    ASSERT_EQ(t["clips"].size(), 4u);
    std::vector<std::pair<int64_t, double>> order;
    for (const auto& c : t["clips"]) order.push_back({c["track"], c["start_s"]});
    EXPECT_EQ(order, (std::vector<std::pair<int64_t, double>>{{-3, 9.0}, {0, 1.0}, {1, 2.0}, {1, 5.0}}));

    const Json& minimal = t["clips"][1];
    // The raw body is parsed a second time so that the order of its members can be checked, not
    // just their values.
    const OJson ordered = OJson::parse(dispatcher->run("edit_get", {{"projectId", p}}).body);
    EXPECT_EQ(keys_of(ordered["clips"][1]),
              (std::vector<std::string>{"id", "take_id", "file_path", "src_duration", "track", "start_s", "in_s",
                                        "out_s", "transition", "transition_dur", "volume", "muted", "kind", "text",
                                        "pos_x", "pos_y"}));
    EXPECT_EQ(minimal["file_path"], "");
    EXPECT_EQ(minimal["src_duration"], 0.0);
    // Unlike the other members left out of the save, out_s gets no default value and stays null.
    EXPECT_TRUE(minimal["out_s"].is_null());
    EXPECT_EQ(minimal["volume"], 1.0);
    EXPECT_EQ(minimal["muted"], 0);
    EXPECT_EQ(minimal["kind"], "av");
    EXPECT_EQ(minimal["text"], "");
    EXPECT_EQ(minimal["pos_x"], 0.5);
    EXPECT_EQ(minimal["pos_y"], 0.88);
    EXPECT_EQ(minimal["transition"], "fade");
    EXPECT_EQ(minimal["in_s"], 0.25);

    const Json& audio = t["clips"][0];
    EXPECT_EQ(audio["out_s"], 4.5);
    EXPECT_EQ(audio["muted"], 1);
    EXPECT_EQ(audio["kind"], "audio");
    EXPECT_EQ(t["tracks"], Json::parse(R"([{"idx":-3,"kind":"audio","locked":0,"muted":0},
                                            {"idx":1,"kind":"video","locked":0,"muted":1}])"));
    // Four clips were saved, so a count of one shows that they do not all share the first key.
    EXPECT_EQ(count("SELECT COUNT(*) FROM edit_clip WHERE project_id=? AND order_key='000000'", {p}), 1);
}

// Clip ids do not outlive a save, even one with identical clips, so an id read earlier must not be
// used to find a clip after saving.
TEST_F(TimelineTest, SavingAgainReplacesEveryClipWithNewIds) {
    const std::string p = make_project();
    const Json clips = Json::array({clip("a.mp4", 0, 0)});
    save(p, clips);
    const std::string first = ok("edit_get", {{"projectId", p}})["clips"][0]["id"];
    save(p, clips);
    const Json t = ok("edit_get", {{"projectId", p}});
    ASSERT_EQ(t["clips"].size(), 1u);
    EXPECT_NE(t["clips"][0]["id"], first);
}

// A take that exists supplies the file path in place of the clip's own. The length comes from the
// take, then from the clip's duration_s, then is 0: the untimed take gives 4.0 with duration_s and
// 0.0 without. With the take id that matches nothing, the clip's own file and its 2 s are shown.
TEST_F(TimelineTest, ClipsShowTheirTakesFileAndLengthWhileTheTakeExists) {
    const std::string p = make_project();
    const std::string shot = make_shot(make_episode(p, 1), 1);
    const std::string timed = make_take(shot, "takes/a.mp4", 6.5);
    const std::string untimed = make_take(shot, "takes/b.mp4", std::nullopt);
    save(p, Json::array({clip("own.mp4", 0, 0, {{"take_id", timed}, {"duration_s", 3}}),
                         clip("own2.mp4", 0, 10, {{"take_id", untimed}, {"duration_s", 4}}),
                         clip("own3.mp4", 0, 20, {{"take_id", untimed}}),
                         clip("own4.mp4", 0, 30, {{"take_id", "gone"}, {"duration_s", 2}})}));
    const Json c = ok("edit_get", {{"projectId", p}})["clips"];
    const std::vector<std::pair<std::string, double>> expected = {
        {"takes/a.mp4", 6.5}, {"takes/b.mp4", 4.0}, {"takes/b.mp4", 0.0}, {"own4.mp4", 2.0}};
    // Matching by index works because the four clips share a track and start at 0, 10, 20 and 30.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(c[i]["file_path"], expected[i].first) << i;
        EXPECT_EQ(c[i]["src_duration"], expected[i].second) << i;
    }
}

TEST_F(TimelineTest, MalformedClipsAndTracksAreRejectedBeforeAnythingIsWritten) {
    const std::string p = make_project();
    save(p, Json::array({clip("keep.mp4", 0, 0)}));
    // The reason is searched for inside the rejection text, and is_track decides which of the two
    // arrays carries the bad element; the other is sent empty.
    struct Case {
        Json clip_or_track;
        bool is_track;
        std::string reason;
    };
    // The helper's clip has the required members, so erasing one leaves that one as the sole cause
    // of the rejection.
    Json no_take = clip("x.mp4", 0, 0);
    no_take.erase("take_id");
    Json no_dur = clip("x.mp4", 0, 0);
    no_dur.erase("transition_dur");
    const std::vector<Case> cases = {
        {no_take, false, "missing field `take_id`"},
        {no_dur, false, "missing field `transition_dur`"},
        {clip("x.mp4", 0, 0, {{"muted", true}}), false, "invalid type: boolean `true`, expected i64"},
        {clip("x.mp4", 0, 0, {{"muted", 0.5}}), false, "invalid type: floating point `0.5`, expected i64"},
        {clip("x.mp4", 0, 0, {{"start_s", "1"}}), false, "invalid type: string \"1\", expected f64"},
        {clip("x.mp4", 0, 0, {{"kind", nullptr}}), false, "invalid type: null, expected a string"},
        {{{"idx", 0}, {"kind", "video"}, {"locked", 0}}, true, "missing field `muted`"},
    };
    for (const auto& c : cases) {
        const Json clips = c.is_track ? Json::array() : Json::array({c.clip_or_track});
        const Json tracks = c.is_track ? Json::array({c.clip_or_track}) : Json::array();
        const std::string text = rejected("edit_save", {{"projectId", p}, {"clips", clips}, {"tracks", tracks}});
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
    EXPECT_EQ(ok("edit_get", {{"projectId", p}})["clips"][0]["file_path"], "keep.mp4");
}

// The clips sent along are valid, so this shows that a clash between tracks undoes the clip
// changes as well: the old clip is still there and the new one is not.
TEST_F(TimelineTest, TwoTracksWithOneNumberFailTheWholeSave) {
    const std::string p = make_project();
    save(p, Json::array({clip("keep.mp4", 0, 0)}), Json::array({track(0, "video")}));
    const Json err = fails("edit_save", {{"projectId", p},
                                         {"clips", Json::array({clip("new.mp4", 0, 0)})},
                                         {"tracks", Json::array({track(2, "video"), track(2, "audio")})}});
    EXPECT_EQ(err["code"], "E_DB");
    const Json t = ok("edit_get", {{"projectId", p}});
    ASSERT_EQ(t["clips"].size(), 1u);
    EXPECT_EQ(t["clips"][0]["file_path"], "keep.mp4");
    EXPECT_EQ(t["tracks"], kDefaultTrack);
}

// Shots are laid out by episode number and then shot number, not by insertion. The clips start at
// 0, then 0 + 4 = 4, then 4 + 6.5 = 10.5. A take without a length reports 0 but takes up 5 s, so
// the last clip starts at 15.5. The shot whose selected take is a still adds neither a clip nor a
// gap.
TEST_F(TimelineTest, AutoImportLaysTheShotsTakesEndToEnd) {
    const std::string p = make_project();
    const std::string ep2 = make_episode(p, 2), ep1 = make_episode(p, 1);
    // Episode 1: shots 2 and 1 (inserted out of order); episode 2: three more shots.
    const std::string s12 = make_shot(ep1, 2), s11 = make_shot(ep1, 1);
    const std::string s21 = make_shot(ep2, 1), s22 = make_shot(ep2, 2), s23 = make_shot(ep2, 3);
    const std::string t11 = make_take(s11, "a/one.mp4", 4.0);
    make_take(s12, "a/old.mp4", 1.0, 1);
    const std::string t12 = make_take(s12, "a/NEW.MP4", 6.5, 2);  // newest mp4 take, upper-case extension
    const std::string png = make_take(s21, "a/still.png", 3.0);
    make_take(s21, "a/other.mp4", 3.0);  // not tried in place of the selected still
    // A selected take is final for its shot: being a png, it leaves the shot out even though an
    // mp4 take exists. Shots without a selection use their newest mp4.
    select_take(s21, png);
    const std::string t22 = make_take(s22, "a/untimed.mp4", std::nullopt);
    select_take(s22, t22);
    const std::string t23 = make_take(s23, "a/zero.mp4", 0.0);
    // The old clip must vanish although it sits on another track and is a subtitle. The audio
    // track at index 0 must survive unchanged, since auto-import adds track 0 only where it is
    // absent.
    save(p, Json::array({clip("old.mp4", 3, 0, {{"kind", "subtitle"}})}), Json::array({track(0, "audio")}));

    const Json t = ok("edit_auto_import", {{"projectId", p}});
    std::vector<std::tuple<std::string, double, double>> got;
    for (const auto& c : t["clips"])
        got.emplace_back(c["take_id"].get<std::string>(), c["start_s"].get<double>(), c["src_duration"].get<double>());
    EXPECT_EQ(got, (std::vector<std::tuple<std::string, double, double>>{
                       {t11, 0.0, 4.0}, {t12, 4.0, 6.5}, {t22, 10.5, 0.0}, {t23, 15.5, 0.0}}));
    for (const auto& c : t["clips"]) {
        EXPECT_EQ(c["track"], 0);
        EXPECT_EQ(c["transition"], "none");
        EXPECT_EQ(c["kind"], "av");
    }
    EXPECT_EQ(t["tracks"], Json::parse(R"([{"idx":0,"kind":"audio","locked":0,"muted":0}])"));
    // The key is the start time with two decimals, zero-padded to eight characters, so 10.5
    // becomes 00010.50 and text order agrees with time order.
    EXPECT_EQ(count("SELECT COUNT(*) FROM edit_clip WHERE project_id=? AND order_key='00010.50'", {p}), 1);
}

// Finding no takes is a success that still empties the timeline. The count shows that the default
// track is now a stored row, unlike the one edit_get makes up.
TEST_F(TimelineTest, AutoImportWithoutTakesClearsTheClipsAndMakesTrackZero) {
    const std::string p = make_project();
    make_shot(make_episode(p, 1), 1);
    save(p, Json::array({clip("old.mp4", 0, 0)}));
    const Json t = ok("edit_auto_import", {{"projectId", p}});
    EXPECT_EQ(t["clips"], Json::array());
    EXPECT_EQ(t["tracks"], kDefaultTrack);
    EXPECT_EQ(count("SELECT COUNT(*) FROM edit_track WHERE project_id=?", {p}), 1);
}
}  // namespace

}  // namespace velmora
