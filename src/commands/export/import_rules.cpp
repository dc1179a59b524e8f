/*
 * Checks and adjusts single package records without a database: text limits, stored paths, the
 * files assets name, and the status of tasks. The checks rethrow a rule's failure as a parameter
 * error that says which record or table it came from; cancel_active_tasks is the one function that
 * changes its record.
 */
#include "commands/export/import_rules.h"

#include "commands/export/package_paths.h"
#include "core/app_error.h"
#include "core/field_limits.h"
#include "models/asset_rules.h"
#include "models/stored_paths.h"
#include "queue/task_status.h"

namespace velmora::export_ {
namespace {
// The column's type selects the overload: plain and optional texts are tested, while the template
// below accepts other types untested.
void check_column(const char* name, const std::string& value) { field_limits::check_text(name, value); }
void check_column(const char* name, const std::optional<std::string>& value) {
    if (value) field_limits::check_text(name, *value);
}
template <class T>
void check_column(const char*, const T&) {}
}  // namespace

void refuse_long_texts(const AnyRecord& record) {
    std::visit(
        [](const auto& row) {
            using R = std::remove_cvref_t<decltype(row)>;
            try {
                // Columns come from the record type's own list, so a text column added there is
                // checked as well.
                for_each_column<R>([&](const auto& column) { check_column(column.name, row.*(column.member)); });
            } catch (const AppError& e) { throw AppError::param(std::string(TableOf<R>::name) + " " + e.detail()); }
        },
        record);
}

void refuse_bad_paths(const AnyRecord& record, const MediaStore& store) {
    for (const RecordPath& p : stored_paths(record)) {
        // Tested before the URL exemption, so web addresses may not hold control characters
        // either.
        if (stored_paths::has_control_character(p.path))
            throw AppError::param(p.record + " " + p.field + " holds a control character");
        if (stored_paths::is_web_url(p.path)) continue;
        try {
            // The resolved path is dropped; what counts is whether the join throws.
            store.resolve(p.path);
        } catch (const AppError&) {
            throw AppError::param(p.record + " " + p.field + " lies outside the media directory: " + p.path);
        }
    }
}

void refuse_bad_asset(const PkAsset& asset, const std::string& project_id) {
    try {
        asset_rules::check_extra(asset.extra, project_id);
    } catch (const AppError& e) { throw AppError::param("asset " + asset.id + " " + e.detail()); }
}

void refuse_bad_asset(const PkAssetVersion& version, const std::string& project_id) {
    try {
        asset_rules::check_ref_images_text(version.ref_images, project_id);
    } catch (const AppError& e) {
        throw AppError::param("asset " + version.asset_id + " version " + std::to_string(version.version) + " " +
                              e.detail());
    }
}

// Works in place: an active task becomes canceled, while other tasks and record types stay
// unchanged.
void cancel_active_tasks(AnyRecord& record) {
    auto* task = std::get_if<PkTask>(&record);
    if (task && queue::is_active_status(task->status)) task->status = queue::status_name(queue::TaskStatus::canceled);
}

}  // namespace velmora::export_
