/*
 * Looks for the window executable beside the running program and hands the process over to it with
 * execv, so the arguments and environment carry over and the lines after that call run only when
 * it fails.
 */
#include "window_launcher.h"

#include "core/executables.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace velmora::window_launcher {
namespace {
std::filesystem::path window_executable() { return executables::program_path().parent_path() / "velmora-window"; }

// A variable set to an empty string counts as unset.
bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}
}  // namespace

bool available() {
    return (named("DISPLAY") || named("WAYLAND_DISPLAY")) && ::access(window_executable().c_str(), X_OK) == 0;
}

int run(int, char** argv, StartSession) {
    const std::string path = window_executable().string();
    ::execv(path.c_str(), argv);
    std::cerr << "velmora: cannot start " << path << ": " << std::strerror(errno) << "\n";
    return 1;
}
}  // namespace velmora::window_launcher
