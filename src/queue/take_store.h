#pragma once
#include "db/pool.h"

#include <optional>
#include <string>

// The takes that generation tasks store.
//
// A new take of a shot becomes the shot's selected take: the director sees the newest result
// at once and goes back to an older one with take_select. Image results (asset generation)
// belong to no shot and select nothing.
namespace velmora::queue {

struct NewTake {
    std::string task_id, provider_task_id;  // the task and the job it came from
    std::optional<std::string> shot_id;
    std::string file_path;  // in the media directory, or the result's URL
    std::optional<std::string> thumb_path;
    std::optional<double> duration_s;
    std::optional<std::string> sha256;
};

// Stores the take and, for a shot, selects it; returns the take's id. "E_DB" when the take
// cannot be stored; a selection that fails after it leaves the stored take unselected.
std::string store_take(db::Pool& pool, const NewTake& take);

// How many takes the task has stored so far of the job `provider_task_id` (the takes of a job it
// posted earlier are not this job's); "E_DB" when they cannot be counted.
size_t count_takes(db::Pool& pool, const std::string& task_id, const std::string& provider_task_id);

// Whether the shot that takes are to belong to was deleted (with its episode, or on its own), so
// that no take can hold a result for it. False for no shot, and when the shot cannot be looked up
// (storing the take then tells).
bool shot_gone(db::Pool& pool, const std::optional<std::string>& shot_id);

}  // namespace velmora::queue
