#include "core/child_environment.h"

#include "media/ffmpeg.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace velmora {
namespace {
// The entries of `env` whose name is `name`.
std::vector<std::string> named(const std::vector<std::string>& env, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& e : env)
        if (e.starts_with(name + "=")) out.push_back(e);
    return out;
}

// A started program sees this process's variables, those set for it in place of its own, and
// a value holding "=" whole.
TEST(ChildEnvironment, SetVariablesReplaceInheritedOnesAndReachTheProgram) {
    ::setenv("VELMORA_TEST_KEPT", "kept", 1);
    ::setenv("VELMORA_TEST_SET", "before", 1);
    ::unsetenv("VELMORA_TEST_NEW");
    const std::vector<std::string> set = {"VELMORA_TEST_SET=after=all", "VELMORA_TEST_NEW=new"};

    const auto env = child_environment::with(set);
    const struct {
        std::string name;
        std::vector<std::string> entries;
    } cases[] = {{"VELMORA_TEST_KEPT", {"VELMORA_TEST_KEPT=kept"}},
                 {"VELMORA_TEST_SET", {"VELMORA_TEST_SET=after=all"}},
                 {"VELMORA_TEST_NEW", {"VELMORA_TEST_NEW=new"}}};
    for (const auto& c : cases) EXPECT_EQ(named(env, c.name), c.entries) << c.name;

    std::vector<std::string> seen;
    const auto exit =
        ffmpeg::follow("/usr/bin/env", {}, {[&](std::string_view line) { seen.emplace_back(line); }, {}}, set);
    ASSERT_EQ(exit.code, 0);
    for (const auto& c : cases) EXPECT_EQ(named(seen, c.name), c.entries) << c.name;
    ::unsetenv("VELMORA_TEST_KEPT");
    ::unsetenv("VELMORA_TEST_SET");
}
}  // namespace
}  // namespace velmora
