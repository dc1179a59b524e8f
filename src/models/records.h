#pragma once
#include "core/json.h"
#include "core/json_writer.h"
#include "db/row.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

// The plain records through which commands see the database. Each is read from a row by
// column name and written as one JSON object with every member, in declared order.
struct Project {
    std::string id, title;
    std::optional<std::string> title_en, genre, logline;
    std::string aspect_ratio, style_prompt, negative_prompt, media_root;
    int64_t created_at = 0, updated_at = 0, archived = 0;
    int64_t episode_count = 0, asset_count = 0;

    static Project read(const db::Row& r);
    void write(JsonWriter& out) const;  // one object: lists write thousands without a tree
    OJson to_json() const;
};

struct Episode {
    std::string id, project_id;
    int64_t no = 0;
    std::optional<std::string> title, logline, script, recap;
    std::string status;
    int64_t shot_count = 0;

    static Episode read(const db::Row& r);
    void write(OJson& out) const;
    OJson to_json() const;
};

struct Shot {
    std::string id, episode_id;
    int64_t scene_no = 0, shot_no = 0;
    std::string order_key;
    int64_t duration_s = 0;
    std::string action_prompt;
    std::optional<std::string> dialogue;
    std::string gen_mode;
    std::optional<std::string> selected_take_id;

    static Shot read(const db::Row& r);
    void write(JsonWriter& out) const;  // flattened into an open object
};

struct Take {
    std::string id;
    std::optional<std::string> shot_id;
    std::string task_id, file_path;
    std::optional<std::string> thumb_path;
    std::optional<double> duration_s;
    std::optional<std::string> sha256;
    int64_t created_at = 0;

    static Take read(const db::Row& r);
    OJson to_json() const;
};

struct Asset {
    std::string id, project_id, kind, name;
    std::optional<std::string> name_en;
    int64_t head_version = 0;
    std::optional<std::string> extra;
    int64_t created_at = 0, updated_at = 0;
    std::string desc_prompt;
    std::optional<std::string> persona_prompt;
    std::string ref_images;
    std::optional<std::string> variant;
    int64_t ref_count = 0;

    static Asset read(const db::Row& r);
    void write(OJson& out) const;
    OJson to_json() const;
};

struct AssetVersion {
    std::string asset_id;
    int64_t version = 0;
    std::string desc_prompt;
    std::optional<std::string> persona_prompt;
    std::string ref_images;
    std::optional<std::string> variant, note;
    int64_t created_at = 0;

    static AssetVersion read(const db::Row& r);
    OJson to_json() const;
};

struct ShotAssetEntry {
    std::string shot_id, asset_id;
    int64_t asset_version = 0;
    std::optional<std::string> variant_key;
    std::string name, kind;

    static ShotAssetEntry read(const db::Row& r);
    void write(JsonWriter& out) const;
};

// Reads every row of a prepared statement; the first row that fails fails the whole read.
template <class Record>
std::vector<Record> read_all(SQLite::Statement& st) {
    std::vector<Record> out;
    db::Row row(st);
    while (st.executeStep()) out.push_back(Record::read(row));
    return out;
}

// An optional text as JSON: the text or null.
inline OJson opt_json(const std::optional<std::string>& v) { return v ? OJson(*v) : OJson(nullptr); }

}  // namespace velmora
