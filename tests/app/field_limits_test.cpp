// Every stored text has a length limit: a value past it is refused with "E_PARAM" and nothing
// is stored, a value at it is taken; limits count characters, not bytes.
#include "core/field_limits.h"

#include "support/app_fixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace velmora {

namespace {
// `n` characters of three bytes each in UTF-8.
std::string wide(size_t n) {
    std::string s;
    s.reserve(n * 3);
    for (size_t i = 0; i < n; ++i) s += "影";
    return s;
}

class FieldLimits : public AppFixture {
protected:
    // These run in order of declaration for each test, after AppFixture is constructed. The order
    // must stay: the episode needs the project's id and the shot needs the episode's.
    std::string project = ok("project_create", {{"input", {{"title", "Film"}}}})["id"];
    std::string episode = ok("episode_create", {{"projectId", project}})["id"];
    std::string shot = ok("shot_create", {{"episodeId", episode}})["id"];
};

// The texts are made of three-byte characters, so one at the limit is three times as many bytes
// long. A limit that counted bytes would refuse it.
TEST_F(FieldLimits, RefusesATextPastItsLimitAndStoresNothing) {
    using field_limits::kNameChars, field_limits::kTextChars, field_limits::kScriptChars;
    const struct Case {
        const char* what;
        size_t limit;
        std::function<Json(const std::string&)> call;  // the command's arguments around the text
        const char* command;
        // Read before and after each call, so it must list or fetch the very record that the
        // command writes.
        std::function<Json()> stored;  // what the command would change
    } cases[] = {
        {"project title", kNameChars,
         [](const std::string& t) {
             return Json{{"input", {{"title", t}}}};
         },
         "project_create", [&] { return ok("project_list"); }},
        {"project title, array form", kNameChars,
         [](const std::string& t) {
             // The title is the first of the seven positions, so this form must meet the same
             // limit as the keyed one.
             return Json{{"input", {t, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}}};
         },
         "project_create", [&] { return ok("project_list"); }},
        {"episode title argument", kNameChars,
         [&](const std::string& t) {
             // Here the text is an argument of its own, not a field inside a record.
             return Json{{"projectId", project}, {"title", t}};
         },
         "episode_create",
         [&] {
             return ok("episode_list", {{"projectId", project}});
         }},
        {"episode script", kScriptChars,
         [&](const std::string& t) {
             return Json{{"id", episode}, {"patch", {{"script", t}}}};
         },
         "episode_update",
         [&] {
             return ok("episode_get", {{"id", episode}});
         }},
        {"shot dialogue", kTextChars,
         [&](const std::string& t) {
             return Json{{"id", shot}, {"patch", {{"dialogue", t}}}};
         },
         "shot_update",
         [&] {
             return ok("shot_list", {{"episodeId", episode}});
         }},
        {"asset description", kTextChars,
         [&](const std::string& t) {
             return Json{
                 {"input", {{"project_id", project}, {"kind", "character"}, {"name", "Ann"}, {"desc_prompt", t}}}};
         },
         "asset_create",
         [&] {
             return ok("asset_list", {{"projectId", project}});
         }},
    };
    for (const Case& c : cases) {
        // Taken afresh for each row, since earlier rows have already stored their texts in the
        // same project, episode and shot.
        const Json before = c.stored();
        // The refused call must come first: both comparisons use the one earlier state, and a text
        // stored before this would make the first of them fail.
        const Json refused = fails(c.command, c.call(wide(c.limit + 1)));
        EXPECT_EQ(refused.value("code", ""), "E_PARAM") << c.what;
        EXPECT_EQ(c.stored(), before) << c.what << ": changed by a refused call";
        ok(c.command, c.call(wide(c.limit)));
        // Shows that the accepted call had an effect, and that the stored reading can notice a
        // change at all. Without it, the unchanged check above could pass for a reading that never
        // shows the text.
        EXPECT_NE(c.stored(), before) << c.what << ": a text at the limit was not stored";
    }
}
}  // namespace

}  // namespace velmora
