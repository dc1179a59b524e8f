#include "commands/asset/moved_texts.h"

#include "commands/asset/extra_members.h"
#include "commands/common/text_bases.h"
#include "db/row.h"

#include <SQLiteCpp/Statement.h>
#include <string_view>
#include <utility>

namespace velmora::asset {

namespace {
// The members of `extra` the editors let a director type, by the name the refusal gives them. The
// page's list of typed fields names the same members.
constexpr std::pair<std::string_view, const char*> kTypedExtraMembers[] = {
    {"age", "年龄"}, {"gender", "性别"}, {"voice_id", "音色"}, {"avatar", "头像"}};

const char* extra_label(std::string_view member) {
    for (const auto& [name, label] : kTypedExtraMembers)
        if (name == member) return label;
    return "附加信息";
}

std::optional<std::string> head_note(SQLite::Database& db, const Asset& head) {
    SQLite::Statement st(db, "SELECT note FROM asset_version WHERE asset_id=? AND version=?");
    st.bind(1, head.id);
    st.bind(2, head.head_version);
    return st.executeStep() ? db::Row(st).opt_text("note") : std::nullopt;
}

Json member_or_null(const Json& object, const std::string& member) {
    return object.is_object() ? object.value(member, Json()) : Json();
}

// What the patch writes into a member: nothing when an object patch leaves it out; removed (as
// empty) when it gives null or replaces the whole extra with another value.
std::optional<Json> written_member(const Json& patch, const std::string& member) {
    if (patch.is_object() && !patch.contains(member)) return std::nullopt;
    return member_or_null(patch, member);
}
}  // namespace

void refuse_moved_texts(SQLite::Database& db, const Asset& head, const AssetUpdate& patch,
                        const AssetUpdate& based_on) {
    TextBases moved("素材");
    moved.text("名称", head.name, based_on.name, patch.name)
        .text("英文名", head.name_en, based_on.name_en, patch.name_en)
        .text("描述", head.desc_prompt, based_on.desc_prompt, patch.desc_prompt)
        .text("性格设定", head.persona_prompt, based_on.persona_prompt, patch.persona_prompt);
    if (based_on.note && patch.note) moved.text("备注", head_note(db, head), based_on.note, patch.note);
    if (based_on.extra && based_on.extra->is_object() && patch.extra) {
        const Json stored = extra_object(head.extra);
        for (const auto& [member, base] : based_on.extra->items())
            moved.text(extra_label(member), member_or_null(stored, member), base, written_member(*patch.extra, member));
    }
    moved.refuse_moved();
}

}  // namespace velmora::asset
