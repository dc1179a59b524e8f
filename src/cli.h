#pragma once
#include "app/session.h"
#include "startup.h"

#include <filesystem>
#include <memory>

namespace velmora::cli {
// How a start without a mode opens the desktop window, where the executable can (none: it serves).
struct Window {
    bool (*available)() = nullptr;
    int (*run)(int argc, char** argv, StartSession start) = nullptr;
};
int main(int argc, char** argv, const Window& window);

// Start-up that every mode (serve, invoke, the desktop window) shares: the data directory,
// its lock and the shared states.
struct Started {
    std::filesystem::path data_dir;
    std::unique_ptr<startup::DataDirLock> lock;
    States states;
};
Started start(const startup::Options& options);
}  // namespace velmora::cli
