#pragma once
#include "app/event_sink.h"
#include "db/pool.h"
#include "media/media_store.h"

#include <filesystem>
#include <memory>

namespace velmora {

// The shared state of every data command: the database pool and the one media store.
struct AppState {
    db::PoolPtr pool;
    std::shared_ptr<MediaStore> media_store;
};

class TaskQueue;
class McpState;

// What the shell hands to commands that emit events, start executables or resolve paths.
struct AppHandle {
    std::filesystem::path data_dir;
    std::shared_ptr<EventHub> events;
    void emit(const std::string& name, const OJson& payload) const { events->emit(name, payload); }
};

// Everything registered at start-up, one instance per type.
struct States {
    std::shared_ptr<AppState> app;
    std::shared_ptr<TaskQueue> queue;
    std::shared_ptr<McpState> mcp;
    std::shared_ptr<AppHandle> handle;
};

}  // namespace velmora
