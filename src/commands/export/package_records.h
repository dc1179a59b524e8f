/*
 * Describes each table of the package at compile time as pairs of column name and member pointer,
 * so that generic code can handle any record without naming its fields. A struct holds one row,
 * its `TableOf` specialization lists the pairs, and `for_each_column` walks them in order. A
 * member's C++ type tells whether its column may be null: std::optional if so, a plain type if
 * not. Table i of `AnyRecord` is named by entry i + 2 of `kManifestMembers`, after the two
 * numbers, so both lists must change together: `PkTake` has index 7 and entry 9, "takes".
 */
#pragma once
#include "models/records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

// The manifest of a project package: one record per row of the eight tables it carries,
// each with the table's columns in the table's order. The column lists below are the one
// description that the writer, the reader and the import's statements all follow.
namespace velmora::export_ {

// Rows whose records already carry exactly the table's columns are written as those records.
using PkAssetVersion = AssetVersion;
using PkShot = Shot;

// A take with the job it came from, which only the queue and packages read.
struct PkTake : Take {
    // Optional, so a take without one is written as null rather than as an empty text.
    std::optional<std::string> provider_task_id;
};

// The root of the package: it holds no id of another record, and the other tables are found from
// its id. The optional texts keep null apart from empty.
struct PkProject {
    std::string id, title;
    std::optional<std::string> title_en, genre, logline;
    std::string aspect_ratio, style_prompt, negative_prompt, media_root;
    int64_t created_at = 0, updated_at = 0, archived = 0;
};

// Tied to the project by its own `project_id`; its versions carry only the asset's id and are
// found through it.
struct PkAsset {
    std::string id, project_id, kind, name;
    std::optional<std::string> name_en;
    int64_t head_version = 0;
    std::optional<std::string> extra;
    int64_t created_at = 0, updated_at = 0;
};

// Shots have no project column, so the episode's `project_id` is what leads from a shot to its
// project.
struct PkEpisode {
    std::string id, project_id;
    int64_t no = 0;
    std::optional<std::string> title, logline, script, recap;
    std::string status;
};

// The link between a shot and an asset. It has no id of its own and no project column, so it is
// reached through its shot and that shot's episode.
struct PkShotAsset {
    std::string shot_id, asset_id;
    int64_t asset_version = 0;
    std::optional<std::string> variant_key;
};

// Has no `project_id`: the text in `request` is what ties a task to a project, and takes are found
// through their task in turn.
struct PkTask {
    std::string id, kind, target_type, target_id, provider, request;
    std::optional<std::string> provider_task_id;
    std::string status;
    std::optional<std::string> error_code, error_msg;
    // Optional so that an unknown cost stays null and is not mistaken for a cost of 0.
    std::optional<int64_t> cost_credits;
    std::optional<std::string> billing_mode;
    int64_t created_at = 0, updated_at = 0;
    std::optional<std::string> job_account_id, job_account_email, job_service;
};

// One record of a manifest. Its index is its table's place in the order the import writes
// the tables (parents first), which is also the order of the manifest's members.
using AnyRecord = std::variant<PkProject, PkAsset, PkAssetVersion, PkEpisode, PkShot, PkShotAsset, PkTask, PkTake>;
// Eight now, which gives `kManifestMembers` 2 + 8 = 10 entries. A new alternative needs its name
// there too: a missing one still compiles and leaves a null pointer at the end of the array.
inline constexpr size_t kTables = std::variant_size_v<AnyRecord>;

// The package format this build writes and reads.
inline constexpr int64_t kPackageFormat = 1;

// R is the class that declares the member, which may be a base of the record: `&PkTake::id` is a
// pointer into `Take`, while `&PkTake::provider_task_id` is one into `PkTake`. Both can be applied
// to a `PkTake`, so one tuple may mix them.
template <class R, class T>
struct Column {
    // Serves both as the column's name in the query result and as the key in the JSON, so changing
    // it changes the file format as well.
    const char* name;
    // T picks the overload that reads or writes the value, so a member of a new type needs its own
    // overloads there.
    T R::*member;
};
template <class R, class T>
constexpr Column<R, T> col(const char* name, T R::*member) {
    // Both template arguments are deduced from the member pointer, so a list entry can't state a
    // type that differs from the field's.
    return {name, member};
}

// Per record: its table and its columns in table order.
template <class R>
struct TableOf;

// The primary template is only declared, so using `for_each_column` on a record type without a
// specialization fails to compile.
template <>
struct TableOf<PkProject> {
    static constexpr const char* name = "project";
    // Values are fetched by name, so this order needn't match the query's; it sets the order in
    // which keys are put into the JSON object.
    static constexpr auto columns = std::tuple{col("id", &PkProject::id),
                                               col("title", &PkProject::title),
                                               col("title_en", &PkProject::title_en),
                                               col("genre", &PkProject::genre),
                                               col("logline", &PkProject::logline),
                                               col("aspect_ratio", &PkProject::aspect_ratio),
                                               col("style_prompt", &PkProject::style_prompt),
                                               col("negative_prompt", &PkProject::negative_prompt),
                                               col("media_root", &PkProject::media_root),
                                               col("created_at", &PkProject::created_at),
                                               col("updated_at", &PkProject::updated_at),
                                               col("archived", &PkProject::archived)};
};

template <>
struct TableOf<PkAsset> {
    // The table's name is singular, while the manifest's member for it is "assets"; the two are
    // kept apart and neither is derived from the other.
    static constexpr const char* name = "asset";
    static constexpr auto columns = std::tuple{col("id", &PkAsset::id),
                                               col("project_id", &PkAsset::project_id),
                                               col("kind", &PkAsset::kind),
                                               col("name", &PkAsset::name),
                                               col("name_en", &PkAsset::name_en),
                                               col("head_version", &PkAsset::head_version),
                                               col("extra", &PkAsset::extra),
                                               col("created_at", &PkAsset::created_at),
                                               col("updated_at", &PkAsset::updated_at)};
};

// The record type is defined with the models, so a field added to it there reaches the package
// only once it is listed here; nothing fails to compile if it is left out.
template <>
struct TableOf<PkAssetVersion> {
    static constexpr const char* name = "asset_version";
    static constexpr auto columns = std::tuple{col("asset_id", &PkAssetVersion::asset_id),
                                               col("version", &PkAssetVersion::version),
                                               col("desc_prompt", &PkAssetVersion::desc_prompt),
                                               col("persona_prompt", &PkAssetVersion::persona_prompt),
                                               col("ref_images", &PkAssetVersion::ref_images),
                                               col("variant", &PkAssetVersion::variant),
                                               col("note", &PkAssetVersion::note),
                                               col("created_at", &PkAssetVersion::created_at)};
};

template <>
struct TableOf<PkEpisode> {
    static constexpr const char* name = "episode";
    // A field missing from this list would be neither read nor written and would keep its default
    // value, so a new column needs both the member and an entry.
    static constexpr auto columns = std::tuple{
        col("id", &PkEpisode::id),       col("project_id", &PkEpisode::project_id), col("no", &PkEpisode::no),
        col("title", &PkEpisode::title), col("logline", &PkEpisode::logline),       col("script", &PkEpisode::script),
        col("recap", &PkEpisode::recap), col("status", &PkEpisode::status)};
};

// As with asset versions, the struct comes from the models and this list alone decides which of
// its fields travel.
template <>
struct TableOf<PkShot> {
    static constexpr const char* name = "shot";
    // `selected_take_id` points forward: takes come after shots in the manifest, so a reader meets
    // the id before the take it names.
    static constexpr auto columns = std::tuple{col("id", &PkShot::id),
                                               col("episode_id", &PkShot::episode_id),
                                               col("scene_no", &PkShot::scene_no),
                                               col("shot_no", &PkShot::shot_no),
                                               col("order_key", &PkShot::order_key),
                                               col("duration_s", &PkShot::duration_s),
                                               col("action_prompt", &PkShot::action_prompt),
                                               col("dialogue", &PkShot::dialogue),
                                               col("gen_mode", &PkShot::gen_mode),
                                               col("selected_take_id", &PkShot::selected_take_id)};
};

// Placed after both shots and assets in `AnyRecord`, so the two rows it links come before it.
template <>
struct TableOf<PkShotAsset> {
    static constexpr const char* name = "shot_asset";
    static constexpr auto columns =
        std::tuple{col("shot_id", &PkShotAsset::shot_id), col("asset_id", &PkShotAsset::asset_id),
                   col("asset_version", &PkShotAsset::asset_version), col("variant_key", &PkShotAsset::variant_key)};
};

template <>
struct TableOf<PkTask> {
    // The table's name differs from the struct's; the manifest's member is "gen_tasks".
    static constexpr const char* name = "gen_task";
    static constexpr auto columns = std::tuple{col("id", &PkTask::id),
                                               col("kind", &PkTask::kind),
                                               col("target_type", &PkTask::target_type),
                                               col("target_id", &PkTask::target_id),
                                               col("provider", &PkTask::provider),
                                               col("request", &PkTask::request),
                                               col("provider_task_id", &PkTask::provider_task_id),
                                               col("status", &PkTask::status),
                                               col("error_code", &PkTask::error_code),
                                               col("error_msg", &PkTask::error_msg),
                                               col("cost_credits", &PkTask::cost_credits),
                                               col("billing_mode", &PkTask::billing_mode),
                                               col("created_at", &PkTask::created_at),
                                               col("updated_at", &PkTask::updated_at),
                                               col("job_account_id", &PkTask::job_account_id),
                                               col("job_account_email", &PkTask::job_account_email),
                                               col("job_service", &PkTask::job_service)};
};

// Comes last in `AnyRecord` because it names both a shot and a task. All entries but the last
// point to members inherited from `Take`.
template <>
struct TableOf<PkTake> {
    static constexpr const char* name = "take";
    static constexpr auto columns = std::tuple{col("id", &PkTake::id),
                                               col("shot_id", &PkTake::shot_id),
                                               col("task_id", &PkTake::task_id),
                                               col("file_path", &PkTake::file_path),
                                               col("thumb_path", &PkTake::thumb_path),
                                               col("duration_s", &PkTake::duration_s),
                                               col("sha256", &PkTake::sha256),
                                               col("created_at", &PkTake::created_at),
                                               col("provider_task_id", &PkTake::provider_task_id)};
};

// Calls f with each column of record type R, in table order.
template <class R, class F>
void for_each_column(F&& f) {
    // The fold over the comma operator runs strictly left to right, which is what keeps the table
    // order. Each column has its own type, so f must be generic, and it is called many times, so
    // it is not forwarded.
    std::apply([&](const auto&... column) { (f(column), ...); }, TableOf<R>::columns);
}

// The members of "data.json" in their order: two numbers, then each table's records by
// table order, the project as one record and every other table as a list.
inline constexpr std::array<const char*, 2 + kTables> kManifestMembers = {
    "format",   "exported_at", "project",     "assets",    "asset_versions",
    "episodes", "shots",       "shot_assets", "gen_tasks", "takes"};

}  // namespace velmora::export_
