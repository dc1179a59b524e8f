#pragma once
#include "edit_fixture.h"
#include "support/cloud_fixture.h"

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// What a render leaves on disk and in the process table, for the tests of its end.
namespace velmora {

// The hidden files beside the destinations in dir.
std::vector<std::string> hidden_files(const std::filesystem::path& dir);
// The ffmpeg renders running now (their process ids) whose command line names a file in dir.
std::vector<pid_t> renders_in(const std::filesystem::path& dir);
// Asks `done` every 50 ms until it holds; false once `seconds` have passed without.
bool wait_until(const std::function<bool()>& done, int seconds);

// A timeline that takes ffmpeg long to render (ten minutes of a held frame at the 1080 base),
// to be rendered over an earlier file.
class SlowRenderTest : public EditFixture {
protected:
    void SetUp() override { args = slow_render(dest); }
    // A new project of that timeline, and the arguments of its render over an earlier `to`.
    Json slow_render(const std::filesystem::path& to);

    const std::filesystem::path dest = scratch / "long.mp4";
    Json args;
};

}  // namespace velmora
