/*
 * Carries data from database rows to JSON through plain structs. Each read copies columns by name,
 * and output then takes one of two routes: Project, Shot and ShotAssetEntry stream into a
 * JsonWriter, while Episode, Take, Asset and AssetVersion fill an OJson tree. A new member needs a
 * line in both the read and the output function of its record.
 */
#include "models/records.h"

#include <cmath>

namespace velmora {

Project Project::read(const db::Row& r) {
    Project p;
    p.id = r.text("id");
    p.title = r.text("title");
    p.title_en = r.opt_text("title_en");
    p.genre = r.opt_text("genre");
    p.logline = r.opt_text("logline");
    p.aspect_ratio = r.text("aspect_ratio");
    p.style_prompt = r.text("style_prompt");
    p.negative_prompt = r.text("negative_prompt");
    p.media_root = r.text("media_root");
    p.created_at = r.integer("created_at");
    p.updated_at = r.integer("updated_at");
    p.archived = r.integer("archived");
    // The two counts are read with a fallback, unlike the columns above, so a 0 here can also mean
    // that no count was available.
    p.episode_count = r.integer_or("episode_count", 0);
    p.asset_count = r.integer_or("asset_count", 0);
    return p;
}

void Project::write(JsonWriter& o) const {
    // Opens and closes its own object, so it can be called once per element of a list.
    o.begin_object()
        .member("id", id)
        .member("title", title)
        .member("title_en", title_en)
        .member("genre", genre)
        .member("logline", logline)
        .member("aspect_ratio", aspect_ratio)
        .member("style_prompt", style_prompt)
        .member("negative_prompt", negative_prompt)
        .member("media_root", media_root)
        .member("created_at", created_at)
        .member("updated_at", updated_at)
        .member("archived", archived)
        .member("episode_count", episode_count)
        .member("asset_count", asset_count)
        .end_object();
}

// Goes through text so that the member list exists only once, in write. This costs a parse, so use
// write directly for long lists. take() consumes the writer, which must not be used afterwards.
OJson Project::to_json() const {
    JsonWriter o;
    write(o);
    return OJson::parse(std::move(o).take());
}

Episode Episode::read(const db::Row& r) {
    Episode e;
    e.id = r.text("id");
    e.project_id = r.text("project_id");
    e.no = r.integer("no");
    e.title = r.opt_text("title");
    e.logline = r.opt_text("logline");
    e.script = r.opt_text("script");
    e.recap = r.opt_text("recap");
    e.status = r.text("status");
    // The only Episode column with a fallback.
    e.shot_count = r.integer_or("shot_count", 0);
    return e;
}

// Assigns by key into the caller's value: members already there stay, and one with the same name
// is overwritten. The value must be an object or null, since a string key on any other JSON type
// throws.
void Episode::write(OJson& o) const {
    o["id"] = id;
    o["project_id"] = project_id;
    o["no"] = no;
    o["title"] = opt_json(title);
    o["logline"] = opt_json(logline);
    o["script"] = opt_json(script);
    o["recap"] = opt_json(recap);
    o["status"] = status;
    o["shot_count"] = shot_count;
}

OJson Episode::to_json() const {
    OJson o = OJson::object();
    write(o);
    return o;
}

Shot Shot::read(const db::Row& r) {
    Shot s;
    s.id = r.text("id");
    s.episode_id = r.text("episode_id");
    s.scene_no = r.integer("scene_no");
    s.shot_no = r.integer("shot_no");
    s.order_key = r.text("order_key");
    // Whole seconds and required here, whereas a Take's duration is an optional real number.
    s.duration_s = r.integer("duration_s");
    s.action_prompt = r.text("action_prompt");
    s.dialogue = r.opt_text("dialogue");
    s.gen_mode = r.text("gen_mode");
    s.selected_take_id = r.opt_text("selected_take_id");
    return s;
}

// Writes bare members. The caller must have begun an object and must end it, and may add members
// of its own before or after; calling this outside an object would not give valid JSON.
void Shot::write(JsonWriter& o) const {
    o.member("id", id)
        .member("episode_id", episode_id)
        .member("scene_no", scene_no)
        .member("shot_no", shot_no)
        .member("order_key", order_key)
        .member("duration_s", duration_s)
        .member("action_prompt", action_prompt)
        .member("dialogue", dialogue)
        .member("gen_mode", gen_mode)
        .member("selected_take_id", selected_take_id);
}

Take Take::read(const db::Row& r) {
    Take t;
    t.id = r.text("id");
    // Optional, unlike task_id, so code that follows a take back to its shot must handle none.
    t.shot_id = r.opt_text("shot_id");
    t.task_id = r.text("task_id");
    t.file_path = r.text("file_path");
    t.thumb_path = r.opt_text("thumb_path");
    t.duration_s = r.opt_real("duration_s");
    t.sha256 = r.opt_text("sha256");
    t.created_at = r.integer("created_at");
    return t;
}

OJson Take::to_json() const {
    OJson o = OJson::object();
    o["id"] = id;
    o["shot_id"] = opt_json(shot_id);
    o["task_id"] = task_id;
    o["file_path"] = file_path;
    o["thumb_path"] = opt_json(thumb_path);
    // JSON has no NaN or infinity, so such a value is written as null, just like a missing one;
    // 4.5 stays 4.5.
    o["duration_s"] = duration_s && std::isfinite(*duration_s) ? OJson(*duration_s) : OJson(nullptr);
    o["sha256"] = opt_json(sha256);
    o["created_at"] = created_at;
    return o;
}

Asset Asset::read(const db::Row& r) {
    Asset a;
    a.id = r.text("id");
    a.project_id = r.text("project_id");
    a.kind = r.text("kind");
    a.name = r.text("name");
    a.name_en = r.opt_text("name_en");
    a.head_version = r.integer("head_version");
    a.extra = r.opt_text("extra");
    a.created_at = r.integer("created_at");
    a.updated_at = r.integer("updated_at");
    // From here on the columns are read with fallbacks, although AssetVersion requires desc_prompt
    // and ref_images. Without them the two become empty text, persona_prompt and variant become
    // none, and ref_count 0.
    a.desc_prompt = r.text_or("desc_prompt", "");
    a.persona_prompt = r.opt_text_or_absent("persona_prompt");
    a.ref_images = r.text_or("ref_images", "");
    a.variant = r.opt_text_or_absent("variant");
    a.ref_count = r.integer_or("ref_count", 0);
    return a;
}

void Asset::write(OJson& o) const {
    o["id"] = id;
    o["project_id"] = project_id;
    o["kind"] = kind;
    o["name"] = name;
    o["name_en"] = opt_json(name_en);
    o["head_version"] = head_version;
    o["extra"] = opt_json(extra);
    o["created_at"] = created_at;
    o["updated_at"] = updated_at;
    o["desc_prompt"] = desc_prompt;
    o["persona_prompt"] = opt_json(persona_prompt);
    // Stored JSON goes out as a string, not as a nested value: a list "[]" arrives as the text
    // "[]" and the reader has to parse it. With the fallback from read it can be empty text, which
    // is not valid JSON. The same string form is used for extra and variant.
    o["ref_images"] = ref_images;
    o["variant"] = opt_json(variant);
    o["ref_count"] = ref_count;
}

OJson Asset::to_json() const {
    OJson o = OJson::object();
    write(o);
    return o;
}

// No fallbacks here: a version is read from its full set of columns.
AssetVersion AssetVersion::read(const db::Row& r) {
    AssetVersion v;
    v.asset_id = r.text("asset_id");
    v.version = r.integer("version");
    v.desc_prompt = r.text("desc_prompt");
    v.persona_prompt = r.opt_text("persona_prompt");
    v.ref_images = r.text("ref_images");
    v.variant = r.opt_text("variant");
    v.note = r.opt_text("note");
    v.created_at = r.integer("created_at");
    return v;
}

OJson AssetVersion::to_json() const {
    OJson o = OJson::object();
    o["asset_id"] = asset_id;
    o["version"] = version;
    o["desc_prompt"] = desc_prompt;
    o["persona_prompt"] = opt_json(persona_prompt);
    o["ref_images"] = ref_images;
    o["variant"] = opt_json(variant);
    o["note"] = opt_json(note);
    o["created_at"] = created_at;
    return o;
}

ShotAssetEntry ShotAssetEntry::read(const db::Row& r) {
    ShotAssetEntry e;
    e.shot_id = r.text("shot_id");
    e.asset_id = r.text("asset_id");
    e.asset_version = r.integer("asset_version");
    e.variant_key = r.opt_text("variant_key");
    // Name and kind describe the asset rather than the link, and fall back to empty text.
    e.name = r.text_or("name", "");
    e.kind = r.text_or("kind", "");
    return e;
}

// Writes a complete object, unlike Shot::write, so it must not be called to add members to an
// object already open.
void ShotAssetEntry::write(JsonWriter& o) const {
    o.begin_object()
        .member("shot_id", shot_id)
        .member("asset_id", asset_id)
        .member("asset_version", asset_version)
        .member("variant_key", variant_key)
        .member("name", name)
        .member("kind", kind)
        .end_object();
}

}  // namespace velmora
