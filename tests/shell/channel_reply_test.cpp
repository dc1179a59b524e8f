/*
 * Runs small handlers through a real Dispatcher and turns each outcome into a channel reply with
 * status, content type and body. A returned value gives 200 and a thrown AppError 422, both as
 * JSON, while bad arguments and unknown commands give 400 as plain text.
 */
#include "app/dispatcher.h"
#include "core/app_error.h"
#include "shell/facilities/reply.h"
#include "startup.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velmora {

namespace {
// The argument is read before anything is built, so a missing or non-string name ends in one of
// the 400 answers below.
OJson greet(const Call& c) {
    const auto name = c.arg<std::string>("name");
    return {{"text", "你好 " + name}};
}
// A null result is still a success: the body is the JSON text null, not an empty one.
OJson nothing(const Call&) { return nullptr; }
OJson refuse(const Call&) { throw AppError::not_found("project"); }
}  // namespace

// The three answers of the command channel, as both transports send them.
TEST(ChannelReply, ResultFailureAndDispatchRejection) {
    // Declared before the dispatcher so that the directory is removed only after the dispatcher is
    // destroyed.
    TempDir dir;
    Dispatcher dispatcher(startup::setup(dir.path()), {{"greet", greet}, {"nothing", nothing}, {"refuse", refuse}});
    struct Case {
        const char* name;
        Json args;
        int status;
        std::string content_type;
        std::string body;
    };
    const std::string json = "application/json; charset=utf-8", text = "text/plain; charset=utf-8";
    const Case cases[] = {
        {"greet", {{"name", "星澜"}}, 200, json, R"({"text":"你好 星澜"})"},
        {"nothing", Json::object(), 200, json, "null"},
        {"refuse", Json::object(), 422, json, R"({"code":"E_NOT_FOUND","detail":"project"})"},
        {"greet",
         {{"name", 5}},
         400,
         text,
         "invalid args `name` for command `greet`: invalid type: integer `5`, expected a string"},
        {"greet", Json::object(), 400, text,
         "invalid args `name` for command `greet`: command greet missing required key name"},
        {"nope", Json::object(), 400, text, "Command nope not found"},
    };
    for (const auto& c : cases) {
        const channel::Reply r = channel::reply_for(dispatcher.run(c.name, c.args));
        EXPECT_EQ(r.status, c.status) << c.name << " " << c.args;
        EXPECT_EQ(r.content_type, c.content_type) << c.name;
        EXPECT_EQ(r.body, c.body) << c.name;
    }
}

}  // namespace velmora
