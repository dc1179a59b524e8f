/*
 * Starts an X server and a session bus as child processes and points this process's environment at
 * them. Each child chooses its own address and prints it as its first line, so reading that line
 * also waits until the address exists. The object has to be made before GTK opens a display or a
 * bus connection, since those read the environment at that moment. The variables stay set after
 * the destructor has stopped both children.
 */
#include "virtual_display.h"

#include <csignal>
#include <cstdlib>
#include <glib.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {

namespace {
// Starts a program and returns its pid and the first line it writes to standard output.
std::pair<pid_t, std::string> start(std::vector<const char*> argv) {
    argv.push_back(nullptr);
    GPid pid = 0;
    gint out = -1;
    GError* error = nullptr;
    // G_SPAWN_DO_NOT_REAP_CHILD keeps the program a direct child, which the waitpid in end_process
    // needs.
    if (!g_spawn_async_with_pipes(
            nullptr, const_cast<gchar**>(argv.data()), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, &pid, nullptr, &out, nullptr, &error)) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + message);
    }
    std::string line;
    char c;
    while (::read(out, &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out);
    if (line.empty()) throw std::runtime_error(std::string(argv[0]) + " said nothing");
    return {pid, line};
}

void end_process(pid_t pid) {
    // The pid fields start at -1, and kill with -1 would signal every process this user may
    // signal.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}
}  // namespace

VirtualDisplay::VirtualDisplay() {
    auto [xvfb, number] = start({"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    xvfb_ = xvfb;
    // Xvfb prints only the number of the free display it took: "99" becomes ":99".
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // What dbus-run-session does: a private session bus for this process and its children.
    auto [bus, address] = start({"dbus-daemon", "--session", "--nofork", "--print-address=1"});
    bus_ = bus;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

VirtualDisplay::~VirtualDisplay() {
    end_process(bus_);
    end_process(xvfb_);
}

}  // namespace velmora
