#include "commands/export/import_rules.h"

#include "core/app_error.h"
#include "models/ref_images_rule.h"
#include "queue/task_status.h"

namespace velmora::export_ {
namespace {
void refuse_bad_path(const MediaStore& store, const PkTake& take, const char* column, const std::string& path) {
    if (path.starts_with("http")) return;
    try {
        store.resolve(path);
    } catch (const AppError&) {
        throw AppError::param("take " + take.id + " has a " + column + " outside the media directory: " + path);
    }
}
}  // namespace

void refuse_bad_take_paths(const Package& package, const MediaStore& store) {
    for (const auto& take : package.takes) {
        refuse_bad_path(store, take, "file_path", take.file_path);
        if (take.thumb_path) refuse_bad_path(store, take, "thumb_path", *take.thumb_path);
    }
}

void refuse_bad_ref_lists(const Package& package) {
    for (const auto& v : package.asset_versions) {
        try {
            ref_images_rule::check_text(v.ref_images);
        } catch (const AppError& e) {
            throw AppError::param("asset " + v.asset_id + " version " + std::to_string(v.version) + ": " + e.detail());
        }
    }
}

void cancel_active_tasks(Package& package) {
    for (auto& task : package.gen_tasks)
        if (queue::is_active_status(task.status)) task.status = queue::status_name(queue::TaskStatus::canceled);
}

}  // namespace velmora::export_
