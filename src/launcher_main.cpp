// velmora: starts the executable that does the work, before any library of the application is
// loaded. Without arguments and with a display named, that is the desktop window,
// velmora-window (GTK and WebKitGTK); otherwise velmora-cli, the same application without the
// toolkit: `serve`, `invoke`, and serving the interface over loopback HTTP without a display.
// Only the C library is used here, so nothing else is loaded on the way.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}
}  // namespace

int main(int argc, char** argv) {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) path[length] = '\0';
    char* name = length > 0 ? std::strrchr(path, '/') : nullptr;
    if (!name) {
        std::fprintf(stderr, "velmora: cannot find the directory it was started from\n");
        return 1;
    }
    const size_t room = sizeof path - static_cast<size_t>(name + 1 - path);
    bool window = argc == 1 && (named("DISPLAY") || named("WAYLAND_DISPLAY"));
    if (window) {
        std::snprintf(name + 1, room, "velmora-window");
        window = ::access(path, X_OK) == 0;
    }
    if (!window) std::snprintf(name + 1, room, "velmora-cli");
    ::execv(path, argv);
    std::fprintf(stderr, "velmora: cannot start %s: %s\n", path, std::strerror(errno));
    return 1;
}
