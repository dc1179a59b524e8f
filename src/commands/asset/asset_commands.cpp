/*
 * Creates, reads, changes and deletes assets, whose texts and reference images live in numbered
 * version rows while name, kind and extra sit on the asset row itself. Reads go through
 * `ASSET_SELECT`, which joins an asset to its head version, so both rows have to be written
 * together. Each write therefore runs in one IMMEDIATE transaction that takes the write lock
 * before its first read or insert, and an exception before the commit rolls everything back.
 * Create and update read the asset again after the commit, so their answer has the shape
 * `fetch_asset` gives.
 */
#include "commands/asset/asset_commands.h"

#include "commands/asset/extra_members.h"
#include "commands/asset/moved_texts.h"
#include "commands/asset/versions.h"
#include "core/app_error.h"
#include "core/text.h"
#include "db/column_patch.h"
#include "db/ids.h"
#include "db/sql_bind.h"
#include "models/asset_rules.h"
#include "models/damaged_row.h"
#include "models/ref_images_rule.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace velmora {

namespace {
bool is_asset_kind(const std::string& kind) {
    return kind == "character" || kind == "scene" || kind == "prop" || kind == "voice";
}

// An absent value stays absent, so callers can pick their own fallback with `value_or` or store a
// null; a given JSON null is still a value and becomes text.
std::optional<std::string> json_text(const std::optional<Json>& v) {
    return v ? std::optional<std::string>(compact(*v)) : std::nullopt;
}

// The refusal's detail: the page reads the count back out of it, so its form is fixed.
std::string in_use_detail(int64_t count) { return "referenced by " + std::to_string(count) + " shots"; }

// An asset of a list; one whose stored reference list breaks the rule the page reads it by
// is a damaged row of the store.
Asset read_listed(const db::Row& row) {
    Asset asset = Asset::read(row);
    try {
        ref_images_rule::check_text(asset.ref_images);
    } catch (const AppError& e) { throw AppError::db(e.detail()); }
    return asset;
}

// A COUNT without grouping yields exactly one row, so the step needs no check and an unknown id
// counts 0.
int64_t pick_count(SQLite::Database& db, const std::string& id) {
    SQLite::Statement st(db, "SELECT COUNT(*) FROM shot_asset WHERE asset_id = ?");
    st.bind(1, id);
    st.executeStep();
    return st.getColumn(0).getInt64();
}
}  // namespace

namespace asset {
// The select is an inner join on the head version, so an asset row whose `head_version` has no
// matching version row is also reported as not found.
Asset fetch_asset(SQLite::Database& db, const std::string& id) {
    SQLite::Statement st(db, ASSET_SELECT + " WHERE a.id = ?");
    st.bind(1, id);
    if (!st.executeStep()) throw AppError::not_found("asset");
    return Asset::read(db::Row(st));
}
}  // namespace asset

// The input is checked before a connection is taken, so a refused request never holds the write
// lock. The name is trimmed first, which makes one of blanks only count as empty.
OJson asset_create(AppState& app, const AssetCreate& input) {
    if (!is_asset_kind(input.kind)) throw AppError::param("kind must be character|scene|prop|voice");
    const std::string name = text::trim(input.name);
    if (name.empty()) throw AppError::param("name is required");
    if (input.ref_images) asset_rules::check_ref_images(*input.ref_images, input.project_id);
    const auto extra = json_text(input.extra);
    asset_rules::check_extra(extra, input.project_id);
    const std::string id = db::new_id();
    const int64_t now = db::now_ms();

    auto conn = app.pool->acquire();
    {
        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement st(*conn,
                             "INSERT INTO asset (id, project_id, kind, name, name_en, head_version, extra, created_at, "
                             "updated_at) VALUES (?,?,?,?,?,1,?,?,?)");
        st.bind(1, id);
        st.bind(2, input.project_id);
        st.bind(3, input.kind);
        st.bind(4, name);
        sql::bind_opt(st, 5, input.name_en);
        sql::bind_opt(st, 6, extra);
        st.bind(7, now);
        st.bind(8, now);
        st.exec();
        // Version 1 must match the `head_version` of 1 inserted above, or the read after the
        // commit would find no asset. An absent reference list is stored as "[]", while an absent
        // variant stays absent.
        asset::insert_version(*conn, id, 1,
                              {input.desc_prompt, input.persona_prompt, json_text(input.ref_images).value_or("[]"),
                               json_text(input.variant)},
                              input.note, now);
        tx.commit();
    }
    return asset::fetch_asset(*conn, id).to_json();
}

// Lists a project's assets, oldest first. A damaged row takes its own entry in the array, so one
// bad asset does not hide the others.
OJson asset_list(AppState& app, const std::string& project_id, const std::optional<std::string>& kind) {
    std::string sql = asset::ASSET_SELECT + " WHERE a.project_id = ?";
    if (kind) sql += " AND a.kind = ?";
    sql += " ORDER BY a.created_at";
    auto conn = app.pool->acquire();
    SQLite::Statement st(*conn, sql);
    st.bind(1, project_id);
    // The second placeholder exists only when the kind clause was appended; binding it otherwise
    // would throw.
    if (kind) st.bind(2, *kind);
    OJson out = OJson::array();
    read_each(
        st, read_listed, [&](const Asset& a) { out.push_back(a.to_json()); },
        [&](const DamagedRow& d) { out.push_back(d.to_json()); });
    return out;
}

// The asset's own fields and its version history share one object: `write` fills in the fields,
// then "versions" is added with the newest first.
OJson asset_get(AppState& app, const std::string& id) {
    auto conn = app.pool->acquire();
    OJson out = OJson::object();
    asset::fetch_asset(*conn, id).write(out);
    SQLite::Statement st(*conn, "SELECT * FROM asset_version WHERE asset_id = ? ORDER BY version DESC");
    st.bind(1, id);
    OJson versions = OJson::array();
    for (const auto& v : read_all<AssetVersion>(st)) versions.push_back(v.to_json());
    out["versions"] = std::move(versions);
    return out;
}

// Applies a partial change, where a field the patch leaves out keeps its stored value. A change to
// the description, persona, reference images or variant adds a version, while name, English name
// and extra are changed in place on the asset row.
OJson asset_update(AppState& app, const std::string& id, const AssetUpdate& patch,
                   const std::optional<AssetUpdate>& based_on) {
    auto conn = app.pool->acquire();
    {
        // The head is read under the write lock, so two updates never claim the same number.
        SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
        const Asset head = asset::fetch_asset(*conn, id);
        // Refused before anything is written: no new version either.
        if (based_on) asset::refuse_moved_texts(*conn, head, patch, *based_on);
        // The extra is held to the rules as it will be stored, with the members kept from before.
        const auto extra = asset::patched_extra(head.extra, patch.extra);
        asset_rules::check_extra(extra, head.project_id);
        if (patch.ref_images) asset_rules::check_ref_images(*patch.ref_images, head.project_id);
        const int64_t now = db::now_ms();
        // A note alone adds no version, since it is stored only with one. Each version is a
        // complete copy: a patch giving just a variant repeats the head's description, persona and
        // reference list beside the new variant.
        if (patch.desc_prompt || patch.persona_prompt || patch.ref_images || patch.variant) {
            asset::append_version(*conn, id,
                                  {patch.desc_prompt.value_or(head.desc_prompt),
                                   patch.persona_prompt ? patch.persona_prompt : head.persona_prompt,
                                   json_text(patch.ref_images).value_or(head.ref_images),
                                   patch.variant ? json_text(patch.variant) : head.variant},
                                  patch.note, now);
        }
        // `updated_at` is set on each update that gets this far, even when the patch changes
        // nothing else.
        ColumnPatch()
            .set("name", patch.name)
            .set("name_en", patch.name_en)
            .set("extra", extra)
            .set("updated_at", std::optional<int64_t>(now))
            .update(*conn, "asset", id);
        tx.commit();
    }
    return asset::fetch_asset(*conn, id).to_json();
}

// The answer is only a forecast, because a shot may pick the asset right afterwards;
// `asset_delete` counts again for itself.
OJson asset_delete_check(AppState& app, const std::string& id) {
    auto conn = app.pool->acquire();
    const int64_t count = pick_count(*conn, id);
    OJson out = OJson::object();
    out["ref_count"] = count;
    out["deletable"] = count == 0;
    return out;
}

OJson asset_delete(AppState& app, const std::string& id) {
    auto conn = app.pool->acquire();
    // Counted under the write lock: no pick can appear between the check and the delete.
    SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
    if (const int64_t count = pick_count(*conn, id); count > 0) throw AppError("E_ASSET_IN_USE", in_use_detail(count));
    // Both deletes share the transaction, so versions never go without their asset. An id that
    // matches nothing deletes no rows and still returns null.
    for (const char* sql : {"DELETE FROM asset_version WHERE asset_id = ?", "DELETE FROM asset WHERE id = ?"}) {
        SQLite::Statement st(*conn, sql);
        st.bind(1, id);
        st.exec();
    }
    tx.commit();
    return nullptr;
}

}  // namespace velmora
