#pragma once
#include "app/app_state.h"

#include <filesystem>
#include <memory>

namespace velmora::startup {
// $VELMORA_DATA_DIR, else $XDG_DATA_HOME/ai.velmora.desktop, else ~/.local/share/ai.velmora.desktop.
std::filesystem::path resolve_data_dir();

// Holds the data directory's lock file for the life of the process, so a second
// process never runs a second queue over the same tasks.
class DataDirLock {
public:
    explicit DataDirLock(const std::filesystem::path& data_dir);  // throws std::runtime_error when taken
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

private:
    int fd_ = -1;
};

struct Options {
    bool resume_tasks = true;  // `velmora invoke` leaves unfinished tasks to the next real start
    // Serving opens the token store before it returns (see secure::open_store).
    bool open_token_store = false;
};

// The setup hook: creates the directory, opens and migrates "velmora.db", creates "media",
// removes what a killed process left half-written, reads "concurrency" and registers the
// shared states. Throws on a failure that must abort start-up.
States setup(const std::filesystem::path& data_dir, const Options& options = {});

// The exit hook: stops what the application started (the MCP server, renders, the queue).
void on_exit(const States& states);
// Stops every render: its ffmpeg killed and reaped, its hidden file removed. Waits a few
// seconds at most.
void stop_renders();
// Stops the started MCP server only, for an exit that cannot wait for the queue.
void stop_companions(const States& states);
}  // namespace velmora::startup
