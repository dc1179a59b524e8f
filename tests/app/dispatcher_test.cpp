/*
 * Runs small handlers through a Dispatcher and checks the kind or body of the Outcome: a rejected
 * or refused call carries plain text, a resolved or failed one carries serialized JSON. Calls go
 * in by three routes: run, dispatch with a reply callback, and answer for a waiting caller. The
 * Inputs tests leave the dispatcher out and give JSON straight to the records' read_json
 * functions.
 */
#include "app/dispatcher.h"

#include "core/app_error.h"
#include "core/own_threads.h"
#include "models/inputs.h"
#include "support/own_user.h"

#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace velmora {

// A small command table exercising every argument type the real commands use.
namespace {
// The order of these reads decides which bad argument is reported, and the expected texts below
// depend on it. The order of the assignments matters too, as one test compares the whole body as
// text. An optional argument that is absent or null comes out as null, so the body has all seven
// keys whatever was sent.
OJson echo_types(const Call& c) {
    auto episode_id = c.arg<std::string>("episodeId");
    auto limit = c.opt<int64_t>("limit");
    auto height = c.opt<int32_t>("height");
    auto port = c.opt<uint16_t>("port");
    auto speed = c.opt<double>("speedRatio");
    auto archived = c.opt<bool>("archived");
    auto ids = c.opt<std::vector<std::string>>("ids");
    OJson out;
    out["episode_id"] = episode_id;
    out["limit"] = limit ? OJson(*limit) : OJson();
    out["height"] = height ? OJson(*height) : OJson();
    out["port"] = port ? OJson(*port) : OJson();
    out["speed"] = speed ? OJson(*speed) : OJson();
    out["archived"] = archived ? OJson(*archived) : OJson();
    out["ids"] = ids ? OJson(*ids) : OJson();
    return out;
}

// The title comes back as a JSON string, so the body has quotes around it.
OJson make_project(const Call& c) {
    auto input = c.arg<ProjectCreate>("input");
    return input.title;
}

// An error thrown by the handler's own work gives a Failed outcome, where an argument that cannot
// be read gives a Rejected one.
OJson fail_always(const Call&) { throw AppError::param(""); }

// The handlers touch no shared state, so an empty States is enough. The names are only labels
// here: task_retry retries nothing.
Dispatcher test_dispatcher() {
    return Dispatcher(States{},
                      {{"shot_list", echo_types}, {"project_create", make_project}, {"task_retry", fail_always}});
}
}  // namespace

// Names match exactly: another case, a trailing space, a prefix, a longer name and the empty name
// are each unknown.
TEST(Dispatch, UnknownNamesAreRejectedWithTheirName) {
    auto d = test_dispatcher();
    for (std::string name : {"Shot_list", "shot_list ", "shot", "", "project_create_now"}) {
        Outcome o = d.run(name, Json::object());
        EXPECT_EQ(o.kind, Outcome::Kind::Rejected);
        // The name is repeated untrimmed, so "shot_list " is answered with two spaces before "not
        // found".
        EXPECT_EQ(o.body, "Command " + name + " not found");
    }
}

// A value of the wrong JSON type is an "invalid type"; a whole number outside the target's range
// is an "invalid value". So 3000000000 is refused as i32, whose highest value is 2147483647, and
// -1 and 70000 as u16, while 65535 is taken. Keys are matched as spelled: "episode_id" does not
// stand in for "episodeId", and beside it is ignored even with a number as its value. Null is
// refused for the required argument but means absent for an optional one.
TEST(Dispatch, ArgumentRejectionTexts) {
    auto d = test_dispatcher();
    struct Case {
        const char* args;
        const char* expected;  // empty: resolves
    } cases[] = {
        {R"({})", "invalid args `episodeId` for command `shot_list`: command shot_list missing required key episodeId"},
        {R"({"episode_id":"e"})",
         "invalid args `episodeId` for command `shot_list`: command shot_list missing required key episodeId"},
        {R"({"episodeId":null})",
         "invalid args `episodeId` for command `shot_list`: invalid type: null, expected a string"},
        {R"({"episodeId":5})",
         "invalid args `episodeId` for command `shot_list`: invalid type: integer `5`, expected a string"},
        {R"({"episodeId":"e","limit":20.5})",
         "invalid args `limit` for command `shot_list`: invalid type: floating point `20.5`, expected i64"},
        {R"({"episodeId":"e","limit":"20"})",
         "invalid args `limit` for command `shot_list`: invalid type: string \"20\", expected i64"},
        {R"({"episodeId":"e","height":3000000000})",
         "invalid args `height` for command `shot_list`: invalid value: integer `3000000000`, expected i32"},
        {R"({"episodeId":"e","port":-1})",
         "invalid args `port` for command `shot_list`: invalid value: integer `-1`, expected u16"},
        {R"({"episodeId":"e","port":70000})",
         "invalid args `port` for command `shot_list`: invalid value: integer `70000`, expected u16"},
        {R"({"episodeId":"e","archived":1})",
         "invalid args `archived` for command `shot_list`: invalid type: integer `1`, expected a boolean"},
        {R"({"episodeId":"e","ids":"a"})",
         "invalid args `ids` for command `shot_list`: invalid type: string \"a\", expected a sequence"},
        {R"({"episodeId":"e","ids":["a",2]})",
         "invalid args `ids` for command `shot_list`: invalid type: integer `2`, expected a string"},
        {R"({"episodeId":"e","speedRatio":true})",
         "invalid args `speedRatio` for command `shot_list`: invalid type: boolean `true`, expected f64"},
        {R"({"episodeId":"e","speedRatio":{}})",
         "invalid args `speedRatio` for command `shot_list`: invalid type: map, expected f64"},
        // The first bad argument in declaration order wins.
        {R"({"limit":1.5})",
         "invalid args `episodeId` for command `shot_list`: command shot_list missing required key episodeId"},
        {R"({"episodeId":"e","limit":20,"speedRatio":2,"episode_id":7})", ""},
        {R"({"episodeId":"e","limit":null,"port":65535})", ""},
    };
    for (const auto& c : cases) {
        Outcome o = d.run("shot_list", Json::parse(c.args));
        if (*c.expected) {
            EXPECT_EQ(o.kind, Outcome::Kind::Rejected) << c.args;
            EXPECT_EQ(o.body, c.expected) << c.args;
        } else {
            EXPECT_EQ(o.kind, Outcome::Kind::Resolved) << c.args << " " << o.body;
        }
    }
    // A whole number is accepted for a floating-point argument and becomes one: 2 goes in and 2.0
    // comes out, while the integer limit stays 20.
    Outcome typed = d.run("shot_list", Json::parse(R"({"episodeId":"e","limit":20,"speedRatio":2})"));
    EXPECT_EQ(typed.body,
              R"({"episode_id":"e","limit":20,"height":null,"port":null,"speed":2.0,"archived":null,"ids":null})");
}

// Null is refused for a required record just as for a required string, with the struct's name as
// the expected type.
TEST(Dispatch, RecordInputsAndCommandFailures) {
    auto d = test_dispatcher();
    EXPECT_EQ(d.run("project_create", Json::parse(R"({"input":null})")).body,
              "invalid args `input` for command `project_create`: invalid type: null, expected struct ProjectCreate");
    EXPECT_EQ(d.run("project_create", Json::parse(R"({"input":{"title":"T"}})")).body, "\"T\"");
    Outcome failed = d.run("task_retry", Json::object());
    EXPECT_EQ(failed.kind, Outcome::Kind::Failed);
    EXPECT_EQ(failed.body, R"({"code":"E_PARAM","detail":""})");
}

TEST(Dispatch, AsyncCallsAnswerThroughTheirReply) {
    auto d = test_dispatcher();
    // The callbacks hold these promises by reference, so both answers must be waited for before
    // the test ends. Each get blocks until its reply has come, whether that happens during
    // dispatch or later on another thread. A second reply to the same call would make set_value
    // throw.
    std::promise<Outcome> known, unknown;
    d.dispatch("shot_list", Json::parse(R"({"episodeId":"x"})"), [&](Outcome o) { known.set_value(o); });
    d.dispatch("nope", Json::object(), [&](Outcome o) { unknown.set_value(o); });
    EXPECT_EQ(known.get_future().get().kind, Outcome::Kind::Resolved);
    // An unknown name is reported through the callback as well, not thrown at the caller of
    // dispatch.
    EXPECT_EQ(unknown.get_future().get().body, "Command nope not found");
}

// A waiting caller gets a quick command's answer on its own thread, and any other's from a
// worker; the answer is the same either way.
TEST(Dispatch, WaitingCallersRunOnlyQuickCommandsThemselves) {
    // Answers with the id of the thread it runs on, which shows where the dispatcher placed the
    // call.
    const auto thread_name = [](const Call&) -> OJson {
        std::ostringstream id;
        id << std::this_thread::get_id();
        return id.str();
    };
    const Dispatcher d(States{}, {quick({"settings_get", thread_name}), {"edit_render", thread_name}});
    std::ostringstream caller;
    caller << std::this_thread::get_id();
    // The body is serialized JSON, so the caller's id is serialized the same way; the bare id has
    // no quotes and would never match.
    const std::string here = OJson(caller.str()).dump();
    const struct {
        const char* command;
        bool on_caller;
    } cases[] = {{"settings_get", true}, {"edit_render", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome outcome = d.answer(c.command, Json::object());
        EXPECT_EQ(outcome.kind, Outcome::Kind::Resolved);
        // The calling thread is alive throughout, so no other thread can have its id, and a
        // different body proves that the command ran elsewhere.
        EXPECT_EQ(outcome.body == here, c.on_caller) << outcome.body;
    }
    EXPECT_EQ(d.answer("nope", Json::object()).body, "Command nope not found");
}

// A command whose own thread the system refuses is answered as one the program was too busy
// to run, not as a failure of its work, and runs again once threads are to be had.
TEST(Dispatch, ACommandRefusedAThreadOfItsOwnIsTooBusyNotFailed) {
    if (const auto why = own_user::why_unavailable(); !why.empty()) GTEST_SKIP() << why;
    // The findings inside come back as text instead of being asserted there. An empty report means
    // that both runs went as wanted.
    const std::string report = own_user::in_child([](const own_user::ThreadCap& cap) {
        const auto on_a_thread = [](const Call&) -> OJson {
            OJson counted = 0;
            // The join comes before the return, so counted is read only after the thread has set
            // it. A body of 1 therefore proves that the thread really ran.
            start_thread([&] { counted = 1; }).join();
            return counted;
        };
        const Dispatcher d(States{}, {{"project_import_package", +on_a_thread}});
        std::ostringstream said;
        // The cap covers this one call: start_thread fails inside the handler, and the expected
        // message quotes the system's reason. It is lifted before the outcome is examined.
        cap.impose();
        const Outcome refused = d.run("project_import_package", Json::object());
        cap.lift();
        if (refused.kind != Outcome::Kind::Refused ||
            refused.body !=
                "Velmora is too busy to run project_import_package now (no thread: Resource temporarily "
                "unavailable); nothing was done, try again in a moment")
            said << "at the limit: " << static_cast<int>(refused.kind) << " " << refused.body << "; ";
        // The same dispatcher and command are used again, so this also shows that a refusal leaves
        // nothing behind that blocks the next call.
        const Outcome later = d.run("project_import_package", Json::object());
        if (later.kind != Outcome::Kind::Resolved || later.body != "1")
            said << "after the limit: " << static_cast<int>(later.kind) << " " << later.body << "; ";
        return said.str();
    });
    EXPECT_EQ(report, "");
}

// Objects are read by key: keys that match no field are ignored whatever their value, so "titleEn"
// may hold 5 although "title_en" must be text. A wrong type in a field that is present is reported
// ahead of a missing one: with "kind" absent and "name" set to 4, the error is about the 4. Arrays
// are read by position and need the exact length, so an update accepts {} but not []. Too few and
// too many elements have different texts, as 6 and 8 show for the seven of ProjectCreate.
TEST(Inputs, ReadingRules) {
    struct Case {
        const char* input;
        const char* json;
        const char* error;  // empty: accepted
    } cases[] = {
        {"ProjectUpdate", "{}", ""},
        {"AssetUpdate", "{}", ""},
        {"ProjectCreate", "{}", "missing field `title`"},
        {"AssetCreate", "{}", "missing field `project_id`"},
        {"ProjectCreate", R"({"title":null})", "invalid type: null, expected a string"},
        {"ProjectCreate", R"({"title":"x","title_en":null})", ""},
        {"ProjectCreate", R"({"title":""})", ""},
        {"ProjectCreate", R"({"title":"x","genre":3})", "invalid type: integer `3`, expected a string"},
        {"ProjectCreate", R"({"titleEn":5,"Title":1,"id":"x","title":"t"})", ""},
        {"AssetCreate", R"({"project_id":"p","desc_prompt":"d"})", "missing field `kind`"},
        {"AssetCreate", R"({"project_id":"p","desc_prompt":"d","name":4})",
         "invalid type: integer `4`, expected a string"},
        {"ProjectCreate", R"(["t",null,null,null,null,null,null])", ""},
        {"ProjectCreate", R"(["t",null,null,null,null,null])",
         "invalid length 6, expected struct ProjectCreate with 7 elements"},
        {"ProjectCreate", R"(["t",null,null,null,null,null,null,null])",
         "invalid length 8, expected fewer elements in array"},
        {"AssetUpdate", R"(["a","b"])", "invalid length 2, expected struct AssetUpdate with 8 elements"},
        {"AssetUpdate", "[]", "invalid length 0, expected struct AssetUpdate with 8 elements"},
        {"ProjectCreate", "\"t\"", "invalid type: string \"t\", expected struct ProjectCreate"},
        {"AssetCreate", "true", "invalid type: boolean `true`, expected struct AssetCreate"},
    };
    for (const auto& c : cases) {
        const Json v = Json::parse(c.json);
        // Stays empty when nothing is thrown, which is what the accepted rows expect. Exceptions
        // other than ReadError are not caught here and fail the test.
        std::string error;
        try {
            const std::string which = c.input;
            if (which == "ProjectCreate") ProjectCreate::read_json(v);
            else if (which == "ProjectUpdate") ProjectUpdate::read_json(v);
            else if (which == "AssetCreate") AssetCreate::read_json(v);
            else AssetUpdate::read_json(v);
        } catch (const args::ReadError& e) { error = e.what(); }
        EXPECT_EQ(error, c.error) << c.input << " " << c.json;
    }
}

// An empty array counts as a value and is kept, while null reads as not given. A plain string is
// kept as a JSON string.
TEST(Inputs, OptionalJsonKeepsWhatWasSent) {
    auto a = AssetCreate::read_json(Json::parse(
        R"({"project_id":"p","kind":"prop","name":"n","desc_prompt":"d","ref_images":[],"variant":null,"extra":"abc"})"));
    // Fatal on failure, because the next line dereferences the optional.
    ASSERT_TRUE(a.ref_images);
    EXPECT_EQ(*a.ref_images, Json::array());
    EXPECT_FALSE(a.variant);
    EXPECT_EQ(*a.extra, Json("abc"));
    // Positions follow the fields: the title first, the null second for title_en, the genre third.
    auto created = ProjectCreate::read_json(Json::parse(R"(["T",null,"drama",null,null,null,null])"));
    EXPECT_EQ(created.title, "T");
    EXPECT_EQ(created.genre, "drama");
    EXPECT_FALSE(created.title_en);
}

}  // namespace velmora
