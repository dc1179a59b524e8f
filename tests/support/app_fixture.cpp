/*
 * Starts the application on the fixture's own directory and runs commands through a dispatcher
 * built on its states. The three helpers run a command, check the kind of outcome and hand back
 * its body; a wrong kind is recorded as a failure but does not stop the test.
 */
#include "support/app_fixture.h"

#include "command_table.h"
#include "secure/tokens.h"

namespace velmora {

AppFixture::AppFixture() : states(startup::setup(dir.path(), {.resume_tasks = false})) {
    // The Secret Service keeps one pair per user, not per data directory: start signed out.
    secure::clear_tokens();
    dispatcher = std::make_unique<Dispatcher>(states, all_commands());
}

void AppFixture::restart() {
    // The dispatcher was built on these states, so it goes before they are closed.
    dispatcher.reset();
    startup::on_exit(states);
    // Lets go of the old states before setup opens the same directory again; a plain assignment
    // would have both alive at once.
    states = {};
    states = startup::setup(dir.path(), {.resume_tasks = false});
    dispatcher = std::make_unique<Dispatcher>(states, all_commands());
}

Json AppFixture::ok(const std::string& name, const Json& args) {
    Outcome o = dispatcher->run(name, args);
    EXPECT_EQ(o.kind, Outcome::Kind::Resolved) << name << ": " << o.body;
    // A rejection's body is plain text, so it is wrapped as a JSON string instead of being parsed.
    return o.kind == Outcome::Kind::Rejected ? Json(o.body) : Json::parse(o.body);
}

Json AppFixture::fails(const std::string& name, const Json& args) {
    Outcome o = dispatcher->run(name, args);
    EXPECT_EQ(o.kind, Outcome::Kind::Failed) << name << ": " << o.body;
    return o.kind == Outcome::Kind::Rejected ? Json(o.body) : Json::parse(o.body);
}

std::string AppFixture::rejected(const std::string& name, const Json& args) {
    Outcome o = dispatcher->run(name, args);
    EXPECT_EQ(o.kind, Outcome::Kind::Rejected) << name << ": " << o.body;
    return o.body;
}

}  // namespace velmora
