#pragma once
#include "app/app_state.h"
#include "core/json.h"
#include "queue/task_queue.h"

#include <optional>
#include <string>

namespace velmora {

OJson task_list(AppState& app, std::optional<int64_t> limit, std::optional<int64_t> offset);
OJson task_count(AppState& app);
OJson task_stats(AppState& app);
OJson task_cancel(AppState& app, const std::string& id);
OJson task_retry(AppState& app, TaskQueue& queue, const std::string& id);

// The first instant of the current day in UTC+8, in milliseconds.
int64_t day_start_utc8(int64_t now_ms);

}  // namespace velmora
