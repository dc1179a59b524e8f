/*
 * Checks the prompt composed for a shot from its project, its own texts and its picked assets. One
 * test builds the shots of a table through the application's commands, writes the raw stored lists
 * straight into the database and compares text, segments, reference images and left-out names. Two
 * more cover the reading of the image limit and the rule that a shot keeps the asset version it
 * picked. The limit is a stored setting, so both loops set or delete it before composing.
 */
#include "services/settings.h"
#include "support/production_fixture.h"

namespace velmora {

namespace {
class Composer : public ProductionFixture {};

// One asset to create and pick. The defaults describe an asset without images or variants, picked
// without a variant.
struct Pick {
    const char* kind;
    const char* name;
    const char* desc;
    const char* refs = "[]";        // stored list text of the pinned version
    const char* variant = nullptr;  // stored variant text
    const char* variant_key = nullptr;
};

struct Case {
    const char* name;
    const char* style;
    const char* negative;
    const char* action;
    std::optional<std::string> dialogue;
    std::vector<Pick> picks;  // in pick order
    // When absent the stored row is deleted, so the built-in limit of 4 applies.
    std::optional<std::string> ref_limit_setting;
    std::string text;
    // One entry per segment, so two scenes give "scene" twice while props share a single "prop".
    std::vector<std::string> segment_kinds;
    std::vector<std::string> refs;  // "asset name|path|view"
    // Names of assets whose image was readable but fell beyond the limit.
    std::vector<std::string> truncated;
};

// A readable image, so the voice case shows that the kind is passed over and not that the list is
// bad.
const char* kImg = R"([{"path":"img.png","sha256":"","view":null,"primary":true}])";

// Text rules: blanks, including the wide space U+3000, are trimmed and empty texts give no
// segment, but a picked character, scene or prop keeps its place even without a description. A
// variant's text is appended only when the stored object parses in full and holds a string under
// the picked key: B with "night" becomes "short 黑衣", while C, whose "night" is the number 3, stays
// "old".
std::vector<Case> cases() {
    // Image rules: characters come first, then scenes, then props, and the limit cuts the end.
    // Picks S, P, C1, C2, C3 with a limit of 2 send C1 and C2 and list C3, S and P as truncated.
    // An asset gives one image, the entry whose primary is true or else the first. An unreadable
    // list uses no place, so with a limit of 1 the seventh pick, Fine, still gets its image.
    return {
        {"nothing to say", "", "", "", std::nullopt, {}, std::nullopt, "", {}, {}, {}},
        {"blanks are dropped and texts trimmed",
         "  noir film \u3000",
         " \t",
         " runs away ",
         "  ",
         {},
         std::nullopt,
         "[风格] noir film\n[画面] runs away",
         {"style", "action"},
         {},
         {}},
        {"every segment in its order",
         "style",
         "ugly",
         "action",
         " hi ",
         {{"prop", "Knife", "knife"}, {"scene", "Hall", " hall "}, {"character", "Lin", "tall"}},
         std::nullopt,
         "[风格] style\n[角色] 角色Lin: tall\n[画面] action\n[场景] hall\n[道具] knife\n[对白] hi\n--negative-- ugly",
         {"style", "character", "action", "scene", "prop", "dialogue", "negative"},
         {},
         {}},
        {"characters in pick order with their variants",
         "",
         "",
         "",
         std::nullopt,
         {{"character", "B", " short ", "[]", R"({"night":" 黑衣 ","day":"白"})", "night"},
          {"character", "A", "", "[]", R"({"night":"x"})", nullptr},
          {"character", "C", "old", "[]", R"({"night":3})", "night"},
          {"character", "D", "young", "[]", "not json", "night"},
          {"character", "E", "kid", "[]", R"({"night":"x"} trailing)", "night"}},
         std::nullopt,
         "[角色] 角色B: short 黑衣; 角色A: ; 角色C: old; 角色D: young; 角色E: kid",
         {"character"},
         {},
         {}},
        {"scenes each get a segment, props share one",
         "",
         "",
         "",
         std::nullopt,
         {{"scene", "Hall", "hall", "[]", R"({"t":" dusk "})", "t"},
          {"scene", "Void", ""},
          {"prop", "P1", ""},
          {"prop", "P2", "knife", "[]", R"({"t":"bloody"})", "t"}},
         std::nullopt,
         "[场景] hall dusk\n[场景] \n[道具] ; knife",
         {"scene", "scene", "prop"},
         {},
         {}},
        {"voices add nothing",
         "",
         "",
         "",
         std::nullopt,
         {{"voice", "Narrator", "deep voice", kImg}},
         std::nullopt,
         "",
         {},
         {},
         {}},
        {"images by kind, then the limit",
         "",
         "",
         "",
         std::nullopt,
         {{"scene", "S", "s", R"([{"path":"s.png"}])"},
          {"prop", "P", "p", R"([{"path":"p.png"}])"},
          {"character", "C1", "c", R"([{"path":"c1.png","view":"front"}])"},
          {"character", "C2", "c", R"([{"path":"c2.png"}])"},
          {"character", "C3", "c", R"([{"path":"c3.png"}])"}},
         "2",
         "[角色] 角色C1: c; 角色C2: c; 角色C3: c\n[场景] s\n[道具] p",
         {"character", "scene", "prop"},
         {"C1|c1.png|front", "C2|c2.png|"},
         {"C3", "S", "P"}},
        {"primary entry first, else the first entry",
         "",
         "",
         "",
         std::nullopt,
         {{"character", "A", "a",
           R"([{"path":"1.png"},{"path":"2.png","primary":false},{"path":"3.png","primary":true,"sha256":"x"}])"},
          {"character", "B", "b", R"([{"path":"4.png","view":"side"},{"path":"5.png"}])"},
          {"prop", "P", "p", R"([["6.png","top",true]])"}},
         std::nullopt,
         "[角色] 角色A: a; 角色B: b\n[道具] p",
         {"character", "prop"},
         {"A|3.png|", "B|4.png|side", "P|6.png|top"},
         {}},
        {"unreadable lists give no image and take no place",
         "",
         "",
         "",
         std::nullopt,
         {{"character", "Empty", "e", "[]"},
          {"character", "NoPath", "n", R"([{"view":"x"}])"},
          {"character", "Twice", "t", R"([{"path":"a.png","path":"b.png"}])"},
          {"character", "BadView", "v", R"([{"path":"a.png","view":1}])"},
          {"character", "NotList", "l", R"({"path":"a.png"})"},
          {"character", "Tail", "t", R"([{"path":"a.png"}] x)"},
          {"character", "Fine", "f", R"([{"path":"ok.png","note":{"path":1,"path":2}}])"}},
         "1",
         "[角色] 角色Empty: e; 角色NoPath: n; 角色Twice: t; 角色BadView: v; 角色NotList: l; 角色Tail: t; 角色Fine: f",
         {"character"},
         {"Fine|ok.png|"},
         {}},
    };
}

TEST_F(Composer, ComposesShotsFromTheirPicksAndSettings) {
    for (const auto& c : cases()) {
        const auto project =
            make_project({{"title", c.name}, {"style_prompt", c.style}, {"negative_prompt", c.negative}});
        const auto shot = make_shot(make_episode(project));
        Json patch = {{"action_prompt", c.action}};
        if (c.dialogue) patch["dialogue"] = *c.dialogue;
        ok("shot_update", {{"id", shot}, {"patch", patch}});
        Json picks = Json::array();
        for (const auto& p : c.picks) {
            const auto asset = make_asset(project, p.kind, p.name, {{"desc_prompt", p.desc}});
            // Written directly to the table so that malformed lists and variants reach the
            // composer exactly as the case spells them.
            exec("UPDATE asset_version SET ref_images = ?, variant = ? WHERE asset_id = ?",
                 {p.refs, p.variant ? Json(p.variant) : Json(nullptr), asset});
            picks.push_back(
                {{"asset_id", asset}, {"variant_key", p.variant_key ? Json(p.variant_key) : Json(nullptr)}});
        }
        ok("shot_set_assets", {{"shotId", shot}, {"picks", picks}});
        // The cases share one database, so an earlier limit must not stay: right after the case
        // with a limit of 2 comes one that expects three images.
        if (c.ref_limit_setting) settings::set(*states.app->pool, "video_ref_limit", *c.ref_limit_setting);
        else exec("DELETE FROM app_setting WHERE key = 'video_ref_limit'");

        // The ordered form keeps the reply's member order, which the key checks below compare.
        OJson got = ordered("shot_compose_prompt", {{"shotId", shot}});
        EXPECT_EQ(keys(got), (std::vector<std::string>{"text", "segments", "ref_images", "ref_limit", "truncated"}));
        EXPECT_EQ(got["text"], c.text) << c.name;
        std::vector<std::string> kinds, texts;
        for (const auto& s : got["segments"]) {
            EXPECT_EQ(keys(s), (std::vector<std::string>{"kind", "text"}));
            kinds.push_back(s["kind"]);
            texts.push_back(s["text"]);
        }
        EXPECT_EQ(kinds, c.segment_kinds) << c.name;
        std::string joined;
        for (size_t i = 0; i < texts.size(); ++i) joined += (i ? "\n" : "") + texts[i];
        // Joining the segments with line breaks must rebuild the whole text, so the two forms
        // cannot drift apart.
        EXPECT_EQ(joined, c.text) << c.name;
        std::vector<std::string> refs;
        for (const auto& r : got["ref_images"]) {
            EXPECT_EQ(keys(r), (std::vector<std::string>{"asset_id", "asset_name", "kind", "path", "view"}));
            // A null view becomes an empty last part, as in "C2|c2.png|".
            refs.push_back(r["asset_name"].get<std::string>() + "|" + r["path"].get<std::string>() + "|" +
                           (r["view"].is_null() ? "" : r["view"].get<std::string>()));
        }
        EXPECT_EQ(refs, c.refs) << c.name;
        EXPECT_EQ(got["truncated"].get<std::vector<std::string>>(), c.truncated) << c.name;
    }
}

// The setting is read as an unsigned 64-bit number with an optional plus sign. Zero is raised to
// 1, and text that is not wholly such a number falls back to 4. The largest value,
// 18446744073709551615, is accepted; one more overflows and gives 4 as well. The shot has no
// picks, so the limit is reported even when there is nothing to cut.
TEST_F(Composer, ReferenceLimitSetting) {
    const auto shot = make_shot(make_episode(make_project()));
    struct Case {
        std::optional<std::string> stored;
        uint64_t limit;
    } cases[] = {{std::nullopt, 4},
                 {"7", 7},
                 {"0", 1},
                 {"+3", 3},
                 {"-1", 4},
                 {"3a", 4},
                 {"", 4},
                 {"+", 4},
                 {" 3", 4},
                 {"18446744073709551615", 18446744073709551615ull},
                 {"18446744073709551616", 4}};
    for (const auto& c : cases) {
        if (c.stored) settings::set(*states.app->pool, "video_ref_limit", *c.stored);
        else exec("DELETE FROM app_setting WHERE key = 'video_ref_limit'");
        EXPECT_EQ(ok("shot_compose_prompt", {{"shotId", shot}})["ref_limit"].get<uint64_t>(), c.limit)
            << c.stored.value_or("(absent)");
    }
}

TEST_F(Composer, PinnedVersionsAreComposedNotTheHead) {
    const auto project = make_project();
    const auto shot = make_shot(make_episode(project));
    const auto asset = make_asset(project, "character", "Lin", {{"desc_prompt", "young"}});
    ok("shot_set_assets", {{"shotId", shot}, {"picks", {{{"asset_id", asset}}}}});
    // The update has to follow the pick: the shot stays pinned to the version that says "young"
    // while the head moves on to "old".
    ok("asset_update", {{"id", asset}, {"patch", {{"desc_prompt", "old"}}}});
    EXPECT_EQ(ok("shot_compose_prompt", {{"shotId", shot}})["text"], "[角色] 角色Lin: young");
    EXPECT_EQ(fails("shot_compose_prompt", {{"shotId", "missing"}}),
              (Json{{"code", "E_NOT_FOUND"}, {"detail", "shot"}}));
}
}  // namespace

}  // namespace velmora
