// The `velmora` executable itself: with a display it opens its window on the interface and
// closes on request; without one it serves over loopback.
#include "page.h"
#include "shell/facilities/app_context.h"
#include "startup.h"
#include "support/temp_dir.h"
#include "x_windows.h"

#include <csignal>
#include <gtest/gtest.h>
#include <regex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velmora {

namespace {
// Starts `velmora` with its data in `data_dir`; `keep_display` false takes the display away.
GPid start_velmora(const std::string& data_dir, bool keep_display, gint* stdout_fd = nullptr) {
    const char* argv[] = {VELMORA_BIN, nullptr};
    gchar** env = g_environ_setenv(g_get_environ(), "VELMORA_DATA_DIR", data_dir.c_str(), TRUE);
    if (!keep_display) env = g_environ_unsetenv(g_environ_unsetenv(env, "DISPLAY"), "WAYLAND_DISPLAY");
    GPid pid = 0;
    const bool started =
        g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), env,
                                 static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL),
                                 nullptr, nullptr, &pid, nullptr, stdout_fd, nullptr, nullptr);
    g_strfreev(env);
    return started ? pid : 0;
}

// Asks the process to end and returns its wait status.
int stop(GPid pid) {
    ::kill(pid, SIGTERM);
    int status = -1;
    if (!spin_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    return status;
}
}  // namespace

TEST(Executable, OpensItsWindowOnTheInterfaceAndClosesOnRequest) {
    TempDir dir;
    const std::string data = (dir / "data").string();
    const GPid pid = start_velmora(data, true);
    ASSERT_GT(pid, 0);

    std::optional<WindowFrame> frame;
    ASSERT_TRUE(spin_until([&] { return (frame = window_titled(app_context::kWindowTitle)).has_value(); }, 60))
        << "no window titled " << app_context::kWindowTitle;
    // No window manager runs here to maximise it, so it keeps its restored 1280 × 820 size.
    EXPECT_GE(frame->width, 1280);
    EXPECT_GE(frame->height, 820);
    ASSERT_TRUE(spin_until([&] { return colours_on_screen(frame->x, frame->y, frame->width, frame->height) > 40; }, 60))
        << "the window stayed blank";
    std::this_thread::sleep_for(std::chrono::seconds(1));  // fonts and images settle before the picture
    save_screen(frame->x, frame->y, frame->width, frame->height, artifacts_dir() / "desktop_smoke_window.png");

    const int status = stop(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NO_THROW(startup::DataDirLock lock(data));  // the exit let go of the data directory
}

TEST(Executable, WithoutADisplayServesOverLoopbackInstead) {
    TempDir dir;
    gint out = -1;
    const GPid pid = start_velmora((dir / "data").string(), false, &out);
    ASSERT_GT(pid, 0);
    std::string line;
    char c;
    while (::read(out, &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out);
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(http://127\.0\.0\.1:\d+/\?token=[0-9a-f]{48})"))) << line;
    const int status = stop(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace velmora
