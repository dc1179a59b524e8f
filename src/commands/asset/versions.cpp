/*
 * Writes rows of an asset's version history and moves the asset's head to the row just added.
 * Appending picks the number, inserts through the plain insert and then updates the asset, all on
 * the caller's connection.
 */
#include "commands/asset/versions.h"

#include "db/sql_bind.h"

#include <SQLiteCpp/Statement.h>

namespace velmora::asset {
void insert_version(SQLite::Database& db, const std::string& asset_id, int64_t version, const VersionContent& content,
                    const std::optional<std::string>& note, int64_t now) {
    SQLite::Statement st(db,
                         "INSERT INTO asset_version (asset_id, version, desc_prompt, persona_prompt, ref_images, "
                         "variant, note, created_at) VALUES (?,?,?,?,?,?,?,?)");
    st.bind(1, asset_id);
    st.bind(2, version);
    st.bind(3, content.desc_prompt);
    // Unset optionals go through bind_opt, while the plain binds are for values that are always
    // present.
    sql::bind_opt(st, 4, content.persona_prompt);
    st.bind(5, content.ref_images);
    sql::bind_opt(st, 6, content.variant);
    sql::bind_opt(st, 7, note);
    st.bind(8, now);
    st.exec();
}

int64_t append_version(SQLite::Database& db, const std::string& asset_id, const VersionContent& content,
                       const std::optional<std::string>& note, int64_t now) {
    // With versions 1 to 5 stored and the head at 3, this gives 6; with none stored, MAX is NULL
    // and the result is 1.
    SQLite::Statement next(db, "SELECT COALESCE(MAX(version), 0) + 1 FROM asset_version WHERE asset_id = ?");
    next.bind(1, asset_id);
    // An aggregate without GROUP BY yields exactly one row, so the step needs no check.
    next.executeStep();
    const int64_t version = next.getColumn(0).getInt64();
    insert_version(db, asset_id, version, content, note, now);
    SQLite::Statement st(db, "UPDATE asset SET head_version = ?, updated_at = ? WHERE id = ?");
    st.bind(1, version);
    // The same `now` as the version's created_at, so both times agree.
    st.bind(2, now);
    st.bind(3, asset_id);
    st.exec();
    return version;
}
}  // namespace velmora::asset
