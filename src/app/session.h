#pragma once
#include "app/dispatcher.h"

#include <filesystem>
#include <memory>

namespace velmora {

// A started application as a transport takes it: its data directory and a dispatcher over its
// shared states and every command. Ending it (destroying it) runs the exit hook, then frees
// the data directory for the next process.
class Session {
public:
    virtual ~Session() = default;
    virtual const std::filesystem::path& data_dir() const = 0;
    virtual const Dispatcher& dispatcher() const = 0;
};

// Start-up, handed down by the program to a transport that starts the application itself: the
// data directory, known at once, and the start, which opens it (its lock, database and queue)
// and may run on a thread of its own.
struct StartSession {
    std::filesystem::path (*data_dir)();
    std::unique_ptr<Session> (*start)();
};

}  // namespace velmora
