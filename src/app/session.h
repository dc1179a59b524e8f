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

// Start-up, handed down by the program to a transport that starts the application itself.
using StartSession = std::unique_ptr<Session> (*)();

}  // namespace velmora
