/*
 * Runs the asset commands against a real database and checks creation, versioning, listing,
 * deletion and the rules for stored data. The Assets tests work on one project made per test; the
 * TypedTextWrites tests send `basedOn`, the texts as the writer last read them, and expect a
 * refusal when the store has moved on. Many tests read the rows back after a refused command,
 * because a refusal must leave neither an asset nor a version behind. The tables of cases often
 * share one asset across their rows, so the order of the rows matters there.
 */
#include "commands/common/typed_text_writes.h"
#include "support/production_fixture.h"
#include "support/told_apart_failures.h"

#include <future>

namespace velmora {

namespace {
class Assets : public ProductionFixture {
protected:
    // Created before each test body, so every test starts with a project of its own.
    std::string project = make_project();
};

// The order is part of the contract, since the tests compare it with the keys of the returned
// object. The texts and lists of the head version follow the asset's own columns, and the computed
// ref_count comes last.
const std::vector<std::string> kAssetKeys = {
    "id",         "project_id", "kind",        "name",           "name_en",    "head_version", "extra",
    "created_at", "updated_at", "desc_prompt", "persona_prompt", "ref_images", "variant",      "ref_count"};

TEST_F(Assets, CreateChecksKindBeforeName) {
    // The second case has both an unknown kind and an empty name and expects the complaint about
    // the kind, which fixes the order of the checks. A name made of a space and an ideographic
    // space counts as empty.
    struct Case {
        const char* kind;
        const char* name;
        const char* detail;
    } cases[] = {
        {"Character", "Lin", "kind must be character|scene|prop|voice"},
        {"", "", "kind must be character|scene|prop|voice"},
        {"props", "Cup", "kind must be character|scene|prop|voice"},
        {"scene", " \u3000", "name is required"},
    };
    for (const auto& c : cases) {
        Json input = {{"project_id", project}, {"kind", c.kind}, {"name", c.name}, {"desc_prompt", "d"}};
        EXPECT_EQ(fails("asset_create", {{"input", input}}), (Json{{"code", "E_PARAM"}, {"detail", c.detail}}));
    }
    // Leaving a field out fails while the arguments are decoded, which gives a plain message
    // instead of a code and detail.
    EXPECT_EQ(rejected("asset_create", {{"input", {{"project_id", project}, {"desc_prompt", "d"}}}}),
              "invalid args `input` for command `asset_create`: missing field `kind`");
    // The kind and the name are valid here, so the failure comes from the unknown project and
    // surfaces as a database error.
    EXPECT_EQ(
        fails("asset_create",
              {{"input", {{"project_id", "missing"}, {"kind", "prop"}, {"name", "x"}, {"desc_prompt", ""}}}})["code"],
        "E_DB");
    // Counted after all the failures, so a creation that stopped halfway would show up in one of
    // the two tables.
    EXPECT_EQ(count("SELECT COUNT(*) FROM asset"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM asset_version"), 0);
}

// Every screen reads each reference entry's path as text: a list holding anything else is
// refused by both the creation and the update, and no version is written.
TEST_F(Assets, ReferenceListsWithoutATextPathAreRefused) {
    // Gives the refused updates an existing target with a valid list; it is the one asset, with
    // its one version, that the counts at the end expect.
    const std::string asset = ok("asset_create", {{"input",
                                                   {{"project_id", project},
                                                    {"kind", "prop"},
                                                    {"name", "Cup"},
                                                    {"desc_prompt", "d"},
                                                    {"ref_images", {{{"path", project + "/a.png"}}}}}}})["id"];
    // Entries are counted from 0, so the bad second entry is reported as entry 1, and one bad
    // entry refuses the list even beside a good one. A bare string is not taken for a path, and a
    // single object is not taken for a list of one.
    const struct {
        Json list;
        const char* detail;
    } cases[] = {
        {Json::parse(R"([{"path":123}])"), "ref_images entry 0 has no text path"},
        {Json::parse(R"([null])"), "ref_images entry 0 has no text path"},
        {Json::parse(R"([{"path":"p/a.png"},{"view":"front"}])"), "ref_images entry 1 has no text path"},
        {Json::parse(R"(["p/a.png"])"), "ref_images entry 0 has no text path"},
        {Json::parse(R"({"path":"p/a.png"})"), "ref_images must be a list"},
    };
    for (const auto& c : cases) {
        const Json refused = {{"code", "E_PARAM"}, {"detail", c.detail}};
        EXPECT_EQ(fails("asset_create", {{"input",
                                          {{"project_id", project},
                                           {"kind", "prop"},
                                           {"name", "Pen"},
                                           {"desc_prompt", "d"},
                                           {"ref_images", c.list}}}}),
                  refused)
            << c.list;
        EXPECT_EQ(fails("asset_update", {{"id", asset}, {"patch", {{"ref_images", c.list}}}}), refused) << c.list;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM asset"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM asset_version"), 1);
}

TEST_F(Assets, CreateStoresVersionOneWithCompactJson) {
    OJson a = ordered("asset_create", {{"input",
                                        {{"project_id", project},
                                         {"kind", "character"},
                                         {"name", "  林  "},
                                         {"desc_prompt", " tall "},
                                         {"variant", {{"night", "黑衣"}, {"day", "white"}}},
                                         {"extra", {{"voice", nullptr}, {"age", 30}}}}}});
    EXPECT_EQ(keys(a), kAssetKeys);
    // The name is trimmed, but the description keeps its spaces.
    EXPECT_EQ(a["name"], "林");
    EXPECT_EQ(a["desc_prompt"], " tall ");
    EXPECT_EQ(a["head_version"], 1);
    // An omitted list is stored as an empty one, whereas the omitted persona further down stays
    // null.
    EXPECT_EQ(a["ref_images"], "[]");
    // Sent with night first and stored with day first: the object is written as compact text with
    // its members sorted. A null member of `extra` is kept on creation.
    EXPECT_EQ(a["variant"], R"({"day":"white","night":"黑衣"})");
    EXPECT_EQ(a["extra"], R"({"age":30,"voice":null})");
    EXPECT_EQ(a["persona_prompt"], nullptr);
    EXPECT_EQ(a["ref_count"], 0);
    EXPECT_EQ(a["created_at"], a["updated_at"]);
    // The first version is written along with the asset and carries the same time.
    Json v1 = row("SELECT * FROM asset_version WHERE asset_id = ?", {a["id"].get<std::string>()});
    EXPECT_EQ(v1["version"], 1);
    EXPECT_EQ(v1["note"], nullptr);
    EXPECT_EQ(v1["created_at"], a["created_at"]);
}

TEST_F(Assets, UpdateAppendsAVersionOnlyForVersionedFields) {
    const auto id = make_asset(
        project, "character", "Lin",
        {{"persona_prompt", "calm"}, {"ref_images", {{{"path", "https://h/a.png"}}}}, {"variant", {{"k", "v"}}}});
    // The cases run in order on one asset, so each head builds on the one before: 1, 1, 2, 3, 4,
    // 4. A name, a note alone, `extra` and name_en add no version. Sending the persona "calm"
    // again does add one, so what counts is that the field is in the patch and not that its value
    // differs. Fields left out are carried over from the previous version.
    struct Case {
        Json patch;
        int64_t head;
        Json expected;  // members of the returned asset that must hold
        Json note;      // note of the head version after the change
    } cases[] = {
        {{{"name", "Lin Yu"}}, 1, {{"name", "Lin Yu"}, {"desc_prompt", "Lin desc"}}, nullptr},
        {{{"note", "only a note"}}, 1, {{"name", "Lin Yu"}}, nullptr},
        {{{"desc_prompt", "older"}},
         2,
         {{"desc_prompt", "older"},
          {"persona_prompt", "calm"},
          {"ref_images", R"([{"path":"https://h/a.png"}])"},
          {"variant", R"({"k":"v"})"}},
         nullptr},
        {{{"variant", {{"b", 2}, {"a", 1}}}, {"note", "new looks"}},
         3,
         {{"desc_prompt", "older"}, {"variant", R"({"a":1,"b":2})"}},
         "new looks"},
        {{{"persona_prompt", "calm"}}, 4, {{"persona_prompt", "calm"}}, nullptr},
        {{{"extra", {1, 2}}, {"name_en", "Lin"}}, 4, {{"extra", "[1,2]"}, {"name_en", "Lin"}}, nullptr},
    };
    for (const auto& c : cases) {
        // Winds the time back so that a renewed updated_at is noticed without waiting for the
        // clock, even where no version is added.
        exec("UPDATE asset SET updated_at = 1");
        Json a = ok("asset_update", {{"id", id}, {"patch", c.patch}});
        EXPECT_EQ(a["head_version"], c.head) << c.patch.dump();
        EXPECT_GT(a["updated_at"].get<int64_t>(), 1);
        for (const auto& [k, v] : c.expected.items()) EXPECT_EQ(a[k], v) << c.patch.dump() << " " << k;
        // A note belongs to the version it was sent with: version 3 has "new looks", and version
        // 4, written without one, has null again.
        EXPECT_EQ(row("SELECT note FROM asset_version WHERE asset_id = ? AND version = ?", {id, c.head})["note"],
                  c.note);
    }
    Json detail = ok("asset_get", {{"id", id}});
    std::vector<int64_t> versions;
    for (const auto& v : detail["versions"]) versions.push_back(v["version"]);
    // The newest version comes first.
    EXPECT_EQ(versions, (std::vector<int64_t>{4, 3, 2, 1}));
    EXPECT_EQ(fails("asset_update", {{"id", "nope"}, {"patch", {{"desc_prompt", "x"}}}}),
              (Json{{"code", "E_NOT_FOUND"}, {"detail", "asset"}}));
    // The update of an unknown asset must not leave a version behind either.
    EXPECT_EQ(count("SELECT COUNT(*) FROM asset_version"), 4);
}

TEST_F(Assets, ConcurrentUpdatesEachGetTheirOwnVersion) {
    const auto id = make_asset(project, "scene", "Hall");
    std::vector<std::future<Outcome>> calls;
    // The calls overlap on purpose. If two of them read the same head and both wrote the next
    // number, an update would fail or the final head would fall short.
    for (int i = 0; i < 10; ++i)
        calls.push_back(std::async(std::launch::async, [&, i] {
            return dispatcher->run("asset_update", {{"id", id}, {"patch", {{"desc_prompt", std::to_string(i)}}}});
        }));
    // Each get() waits for its call, so all ten have finished before the head is read: the first
    // version plus ten updates make 11.
    for (auto& c : calls) EXPECT_EQ(c.get().kind, Outcome::Kind::Resolved);
    EXPECT_EQ(ok("asset_get", {{"id", id}})["head_version"], 11);
}

TEST_F(Assets, DetailListsEveryVersionAfterTheAssetMembers) {
    const auto id = make_asset(project, "prop", "Cup");
    ok("asset_update", {{"id", id}, {"patch", {{"desc_prompt", "v2"}, {"note", "n"}}}});
    OJson d = ordered("asset_get", {{"id", id}});
    auto expected_keys = kAssetKeys;
    expected_keys.push_back("versions");
    EXPECT_EQ(keys(d), expected_keys);
    ASSERT_EQ(d["versions"].size(), 2u);
    // Index 0 is the head written by the update, and index 1 the version from the creation.
    EXPECT_EQ(keys(d["versions"][0]), (std::vector<std::string>{"asset_id", "version", "desc_prompt", "persona_prompt",
                                                                "ref_images", "variant", "note", "created_at"}));
    EXPECT_EQ(d["versions"][0]["note"], "n");
    EXPECT_EQ(d["versions"][1]["desc_prompt"], "Cup desc");
    EXPECT_EQ(fails("asset_get", {{"id", "nope"}}), (Json{{"code", "E_NOT_FOUND"}, {"detail", "asset"}}));
}

TEST_F(Assets, ListFiltersByKindOldestFirst) {
    const auto cup = make_asset(project, "prop", "Cup");
    const auto lin = make_asset(project, "character", "Lin");
    const auto knife = make_asset(project, "prop", "Knife");
    // An asset of a second project, which none of the lists below may contain.
    make_asset(make_project(), "prop", "Elsewhere");
    // Times are set by hand because rows made in quick succession could share one. Cup gets 30,
    // Lin 20 and Knife 10, the reverse of creation, so the expected order can come only from
    // created_at.
    exec("UPDATE asset SET created_at = CASE id WHEN ? THEN 30 WHEN ? THEN 20 ELSE 10 END", {cup, lin});
    auto listed = [&](const Json& args) {
        std::vector<std::string> out;
        for (const auto& a : ok("asset_list", args)) out.push_back(a["id"]);
        return out;
    };
    EXPECT_EQ(listed({{"projectId", project}}), (std::vector<std::string>{knife, lin, cup}));
    // A null kind means no filter, like leaving it out. An empty kind is a filter that matches
    // nothing.
    EXPECT_EQ(listed({{"projectId", project}, {"kind", nullptr}}), (std::vector<std::string>{knife, lin, cup}));
    EXPECT_EQ(listed({{"projectId", project}, {"kind", "prop"}}), (std::vector<std::string>{knife, cup}));
    EXPECT_EQ(listed({{"projectId", project}, {"kind", ""}}), std::vector<std::string>{});
    EXPECT_EQ(listed({{"projectId", "unknown"}}), std::vector<std::string>{});
}

TEST_F(Assets, PickedAssetsCannotBeDeleted) {
    const auto id = make_asset(project, "character", "Lin");
    const auto episode = make_episode(project);
    // Each round makes a new shot that picks the asset, giving two references.
    for (int i = 0; i < 2; ++i)
        ok("shot_set_assets", {{"shotId", make_shot(episode)}, {"picks", {{{"asset_id", id}}}}});
    // Moves the head past the version that was current when the shots picked the asset; the
    // references must still count.
    ok("asset_update", {{"id", id}, {"patch", {{"desc_prompt", "v2"}}}});

    OJson check = ordered("asset_delete_check", {{"id", id}});
    EXPECT_EQ(check.dump(), R"({"ref_count":2,"deletable":false})");
    EXPECT_EQ(ok("asset_get", {{"id", id}})["ref_count"], 2);
    EXPECT_EQ(fails("asset_delete", {{"id", id}}), told_apart_failure("asset_in_use_by_two_shots"));
    // The refused deletion must not have removed the versions before it noticed the references.
    EXPECT_EQ(count("SELECT COUNT(*) FROM asset_version WHERE asset_id = ?", {id}), 2);

    // Removes the picks directly, leaving the asset itself as it was, so that only the reference
    // count decides the next answers.
    exec("DELETE FROM shot_asset");
    EXPECT_EQ(ordered("asset_delete_check", {{"id", id}}).dump(), R"({"ref_count":0,"deletable":true})");
    EXPECT_EQ(ok("asset_delete", {{"id", id}}), nullptr);
    EXPECT_EQ(count("SELECT COUNT(*) FROM asset_version WHERE asset_id = ?", {id}), 0);
    EXPECT_EQ(fails("asset_get", {{"id", id}}), (Json{{"code", "E_NOT_FOUND"}, {"detail", "asset"}}));
    // Deleting an asset that does not exist succeeds quietly, unlike reading one.
    EXPECT_EQ(ok("asset_delete", {{"id", "unknown"}}), nullptr);
}

// Describes the asset command to the shared checks of TypedTextWrites. The query joins the head
// version and also counts all versions, so comparing two states reveals an extra version even when
// the texts are equal.
const TypedTextCommand kAssetTexts = {
    "asset_update",
    "素材",
    {"name", "名称"},
    {"desc_prompt", "描述"},
    "SELECT a.*, v.desc_prompt, v.persona_prompt, v.note, (SELECT COUNT(*) FROM asset_version WHERE asset_id=a.id) "
    "AS versions FROM asset a JOIN asset_version v ON v.asset_id=a.id AND v.version=a.head_version WHERE a.id=?"};

TEST_F(TypedTextWrites, AssetTextsAreWrittenOnlyOverTheTextTheirTypingBeganFrom) {
    const auto project = make_project();
    // Each call creates another asset, so the three checks do not disturb one another.
    const auto make = [&] { return make_asset(project, "character", "林"); };
    expect_the_store_decides(kAssetTexts, make);
    expect_each_text_guarded(
        kAssetTexts, make(),
        {{"name", "名称"}, {"name_en", "英文名"}, {"desc_prompt", "描述"}, {"persona_prompt", "性格设定"}});
    expect_one_racing_write_lands(kAssetTexts, make());
}

// The members of `extra` an editor types and the note of a version are checked member by member
// against the asset as the typing read it: age 30, gender 女, note 初稿.
TEST_F(TypedTextWrites, AssetExtraMembersAndNoteAreWrittenOnlyOverTheirBase) {
    // A write is refused when a member it sends is stored as neither the base nor the value being
    // sent. For age with base 30: 31 stored and 35 sent is refused, while 35 stored and 35 sent
    // passes because nothing would be lost. A member that moved but is not in the patch does not
    // matter, even if the base lists it. Removing a moved member counts as sending it.
    struct Case {
        const char* what;
        Json other, patch, based_on;  // `other`: what another writer stored after the typing read the asset
        // Several moved members are joined with 、 in one refusal. A member with no label of its
        // own, such as motto, is reported under the general 附加信息; its base of "" stands for a
        // member that was absent.
        const char* refused;          // the moved texts as the refusal names them; nullptr: written
    } cases[] = {
        {"age moved",
         {{"extra", {{"age", 31}, {"gender", "女"}}}},
         {{"extra", {{"age", 35}, {"gender", "女"}}}},
         {{"extra", {{"age", 30}}}},
         "年龄"},
        {"age moved to exactly what is sent",
         {{"extra", {{"age", 35}, {"gender", "女"}}}},
         {{"extra", {{"age", 35}, {"gender", "女"}}}},
         {{"extra", {{"age", 30}}}},
         nullptr},
        {"a member not typed moved",
         {{"extra", {{"age", 30}, {"gender", "女"}, {"avatar", "https://cdn.example.com/b.png"}}}},
         {{"extra", {{"age", 35}, {"gender", "女"}, {"avatar", "https://cdn.example.com/b.png"}}}},
         {{"extra", {{"age", 30}}}},
         nullptr},
        {"a moved member the write removes",
         {{"extra", {{"age", 31}, {"gender", "女"}}}},
         {{"extra", {{"age", nullptr}, {"gender", "女"}}}},
         {{"extra", {{"age", 30}}}},
         "年龄"},
        {"a moved member the write leaves out",
         {{"extra", {{"age", 31}}}},
         {{"extra", {{"gender", "男"}}}},
         {{"extra", {{"age", 30}, {"gender", "女"}}}},
         nullptr},
        {"two members moved",
         {{"extra", {{"age", 31}, {"gender", "男"}}}},
         {{"extra", {{"age", 35}, {"gender", "女"}}}},
         {{"extra", {{"age", 30}, {"gender", "女"}}}},
         "年龄、性别"},
        {"a member of the page's own, absent when the typing began",
         {{"extra", {{"age", 30}, {"gender", "女"}, {"motto", "别处的"}}}},
         {{"extra", {{"age", 30}, {"gender", "女"}, {"motto", "我的"}}}},
         {{"extra", {{"motto", ""}}}},
         "附加信息"},
        {"note moved",
         {{"desc_prompt", "别处的"}, {"note", "别处的"}},
         {{"desc_prompt", "我的"}, {"note", "我的"}},
         {{"note", "初稿"}},
         "备注"},
        {"note not moved", Json::object(), {{"desc_prompt", "我的"}, {"note", "我的"}}, {{"note", "初稿"}}, nullptr},
    };
    const auto project = make_project();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new asset for each case, so every typing begins from the same stored values.
        const auto id =
            make_asset(project, "character", "林", {{"extra", {{"age", 30}, {"gender", "女"}}}, {"note", "初稿"}});
        if (!c.other.empty()) ok("asset_update", {{"id", id}, {"patch", c.other}});
        // Taken after the other writer's change, so the comparison after a refusal also proves
        // that this change survived.
        const Json before = state(kAssetTexts, id);
        const Json write = {{"id", id}, {"patch", c.patch}, {"basedOn", c.based_on}};
        if (c.refused) {
            EXPECT_EQ(fails("asset_update", write),
                      (Json{{"code", "E_TEXT_CHANGED"},
                            {"detail", std::string("素材的") + c.refused + "已在别处修改，未覆盖"}}));
            EXPECT_EQ(state(kAssetTexts, id), before) << "a refused write stores no version and no member";
            continue;
        }
        ok("asset_update", write);
        const Json after = state(kAssetTexts, id);
        // The stored `extra` is a text and is parsed before comparing. Only the members that were
        // sent are checked, because others stay in place: when age is left out of the patch, the
        // 31 from elsewhere remains.
        for (const auto& [member, sent] : c.patch.items()) {
            if (member != "extra") {
                EXPECT_EQ(after[member], sent) << member;
                continue;
            }
            const Json stored = Json::parse(after["extra"].get<std::string>());
            for (const auto& [name, value] : sent.items()) EXPECT_EQ(stored.value(name, Json()), value) << name;
        }
    }
}

// Each member of `extra` a director types (age, gender, voice, avatar): stored elsewhere after the
// typing read it, it refuses the write under its own name and keeps the other writer's value,
// whether the typing began over a stored member or over none.
TEST_F(TypedTextWrites, EachTypedExtraMemberIsWrittenOnlyOverItsBase) {
    const struct {
        const char* member;
        Json typed_over, elsewhere, mine;
        const char* label;
    } cases[] = {
        {"age", 30, 31, 35, "年龄"},
        {"age", nullptr, 31, 35, "年龄"},
        {"gender", "女", "男", "女性", "性别"},
        {"gender", nullptr, "男", "女", "性别"},
        {"voice_id", "v-1", "v-2", "v-3", "音色"},
        {"voice_id", nullptr, "v-2", "v-3", "音色"},
        {"avatar", "https://cdn.example.com/a.png", "https://cdn.example.com/b.png", "https://cdn.example.com/c.png",
         "头像"},
        {"avatar", nullptr, "https://cdn.example.com/b.png", "https://cdn.example.com/c.png", "头像"},
    };
    const auto project = make_project();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " over " + c.typed_over.dump());
        // The motto takes no part in the conflict; it must come through every write unchanged.
        Json extra = {{"motto", "留着"}};
        // Null in the table means that the typing began with the member absent, so it is not
        // stored at all.
        if (!c.typed_over.is_null()) extra[c.member] = c.typed_over;
        const auto id = make_asset(project, "character", "林", {{"extra", extra}});
        // Names one member only and so leaves the motto alone, which the last comparison of the
        // loop relies on.
        ok("asset_update", {{"id", id}, {"patch", {{"extra", {{c.member, c.elsewhere}}}}}});
        const Json before = state(kAssetTexts, id);
        const Json write = {{"id", id},
                            {"patch", {{"extra", {{c.member, c.mine}}}}},
                            {"basedOn", {{"extra", {{c.member, c.typed_over}}}}}};
        EXPECT_EQ(
            fails("asset_update", write),
            (Json{{"code", "E_TEXT_CHANGED"}, {"detail", std::string("素材的") + c.label + "已在别处修改，未覆盖"}}));
        EXPECT_EQ(state(kAssetTexts, id), before);

        // Typed over what is stored now, the same write lands.
        Json now = write;
        // Changes nothing but the base. For the first case the refused write said 30 while 31 was
        // stored; saying 31 lets the same 35 in.
        now["basedOn"]["extra"][c.member] = c.elsewhere;
        ok("asset_update", now);
        EXPECT_EQ(Json::parse(state(kAssetTexts, id)["extra"].get<std::string>()),
                  (Json{{"motto", "留着"}, {c.member, c.mine}}));
    }
}

// The base of a typed member is the member as the typing read it, in its stored form, whatever
// that form is: a write over it stores what was typed (an age as a number), and the description
// sent with it; a write over any other base, the form the page types included, is refused whole.
// A stored number matches its base as a number, however either is written.
TEST_F(TypedTextWrites, ATypedMemberStoredInAnyFormIsWrittenOverThatForm) {
    // In each case `base` matches what is stored and `stale` does not. The text "29" does not
    // match the number 29, in either direction, but numbers are compared by value: 29.50 matches
    // 29.5, and 29 matches 29.0. A stored null and an absent member both have null as their base.
    const struct {
        const char* member;
        const char* stored;  // the member as the extra's stored text holds it; nullptr: absent
        Json base, stale, typed;
        const char* label;
    } cases[] = {
        {"age", R"("29岁")", "29岁", 29, 30, "年龄"},
        {"age", R"("29")", "29", 29, 30, "年龄"},
        {"age", R"("年轻")", "年轻", 29, 30, "年龄"},
        {"age", "29.5", 29.5, 29, 30, "年龄"},
        {"age", "29.50", 29.5, 29.4, 30, "年龄"},
        {"age", "29", 29.0, "29", 30, "年龄"},
        {"gender", "1", 1, "1", "男", "性别"},
        {"gender", R"({"zh":"女"})", {{"zh", "女"}}, "女", "男", "性别"},
        {"gender", "null", nullptr, "女", "男", "性别"},
        {"gender", nullptr, nullptr, "女", "男", "性别"},
        {"voice_id", "42", 42, "42", "v-3", "音色"},
        {"voice_id", R"({"id":"v-1"})", {{"id", "v-1"}}, "v-1", "v-3", "音色"},
        {"voice_id", nullptr, nullptr, "v-1", "v-3", "音色"},
        {"avatar", "7", 7, "7", "https://cdn.example.com/new.png", "头像"},
        {"avatar", R"({"path":"a.png"})", {{"path", "a.png"}}, "a.png", "https://cdn.example.com/new.png", "头像"},
        {"avatar", "null", nullptr, "a.png", "https://cdn.example.com/new.png", "头像"},
        {"avatar", nullptr, nullptr, "a.png", "https://cdn.example.com/new.png", "头像"},
    };
    const auto project = make_project();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " stored as " + (c.stored ? c.stored : "nothing"));
        const auto id = make_asset(project, "character", "林");
        const std::string member = c.stored ? std::string(",\"") + c.member + "\":" + c.stored : "";
        // Written directly so that the exact spelling reaches the column, for example
        // {"motto":"留着","age":29.50}. The command could not store such forms, since it rewrites
        // the JSON and treats a null as a removal.
        exec("UPDATE asset SET extra = ? WHERE id = ?", {R"({"motto":"留着")" + member + "}", id});
        const auto write = [&](const Json& base) {
            // The base of the description is the text make_asset gave it and is right in both
            // writes, so the refusal is due to the member alone and must hold the description back
            // with it.
            return Json{{"id", id},
                        {"patch", {{"extra", {{c.member, c.typed}}}, {"desc_prompt", "新的描述"}}},
                        {"basedOn", {{"extra", {{c.member, base}}}, {"desc_prompt", "林 desc"}}}};
        };
        const Json before = state(kAssetTexts, id);
        // The refused write comes first because the accepted one changes the stored member and
        // would invalidate both bases.
        EXPECT_EQ(
            fails("asset_update", write(c.stale)),
            (Json{{"code", "E_TEXT_CHANGED"}, {"detail", std::string("素材的") + c.label + "已在别处修改，未覆盖"}}));
        EXPECT_EQ(state(kAssetTexts, id), before) << "neither the member nor the description is stored";

        ok("asset_update", write(c.base));
        const Json after = state(kAssetTexts, id);
        // Compares the whole object, so a typed age must be stored as a number and no other member
        // may appear or vanish.
        EXPECT_EQ(Json::parse(after["extra"].get<std::string>()), (Json{{"motto", "留着"}, {c.member, c.typed}}));
        EXPECT_EQ(after["desc_prompt"], "新的描述");
    }
}

// What an asset stores travels in its project's package: a write whose stored result breaks the
// asset rules, the extra merged with the members kept from before, is refused naming the field,
// and nothing of it is stored.
TEST_F(Assets, WritesWhoseStoredResultBreaksTheAssetRulesAreRefused) {
    const std::string other = make_project({{"title", "Other"}});
    // One text of this length stays under the limit of 50000 characters, but two in the same
    // `extra` exceed it.
    const std::string long_text(30'000, 'x');
    // The stored bio makes the length rule visible: adding notes alone is refused, because the
    // merged result is measured and not the patch.
    const auto id = make_asset(project, "character", "林", {{"extra", {{"bio", long_text}}}});
    // The project's media paths begin with its id, which is why a file under another id or under
    // thumbs is refused.
    const std::string own = project + "/assets/" + id + "/gen/a.png";
    // A path that starts with the project's id but climbs out through ".." is refused as well, so
    // a comparison of prefixes would not be enough. Remote addresses and an avatar that is a
    // number pass. In the last case the null removes bio before the length is measured, leaving
    // about 30000 characters.
    const struct {
        const char* what;
        Json patch;
        std::string refused;  // the detail; empty: stored
    } cases[] = {
        {"a second long member", {{"extra", {{"notes", long_text}}}}, "extra is longer than 50000 characters"},
        {"an absolute avatar",
         {{"extra", {{"avatar", "/etc/passwd"}}}},
         "extra avatar lies outside the media directory: /etc/passwd"},
        {"an avatar climbing out",
         {{"extra", {{"avatar", project + "/../velmora.db"}}}},
         "extra avatar lies outside the media directory: " + project + "/../velmora.db"},
        {"another project's file",
         {{"extra", {{"avatar", other + "/a.png"}}}},
         "extra avatar lies outside the project's media: " + other + "/a.png"},
        {"a shared thumbnail",
         {{"extra", {{"avatar", "thumbs/a.jpg"}}}},
         "extra avatar lies outside the project's media: thumbs/a.jpg"},
        {"a sample beside the project's directory",
         {{"extra", {{"sample_path", "a.mp3"}}}},
         "extra sample_path lies outside the project's media: a.mp3"},
        {"a reference image outside",
         {{"ref_images", {{{"path", own}}, {{"path", "/tmp/x.png"}}}}},
         "ref_images entry 1 path lies outside the media directory: /tmp/x.png"},
        {"a remote avatar", {{"extra", {{"avatar", "https://cdn.example.com/a.png"}}}}, ""},
        {"the project's own file", {{"extra", {{"avatar", own}}}, {"ref_images", {{{"path", own}}}}}, ""},
        {"an avatar of another form, naming no file", {{"extra", {{"avatar", 7}}}}, ""},
        {"the long member given up for another", {{"extra", {{"bio", nullptr}, {"notes", long_text}}}}, ""},
    };
    // Includes the head version, so a refused patch of ref_images that still added a version would
    // be noticed.
    const auto stored = [&] { return row("SELECT extra, head_version FROM asset WHERE id = ?", {id}); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Json before = stored();
        const Json write = {{"id", id}, {"patch", c.patch}};
        if (!c.refused.empty()) {
            EXPECT_EQ(fails("asset_update", write), (Json{{"code", "E_PARAM"}, {"detail", c.refused}}));
            EXPECT_EQ(stored(), before);
            // The same members in a creation must be refused with the same detail, so both
            // commands are held to one set of rules.
            Json input = {{"project_id", project}, {"kind", "character"}, {"name", "新"}, {"desc_prompt", "d"}};
            input.update(c.patch);
            if (!c.refused.starts_with("extra is longer"))  // a create sends its extra whole
                EXPECT_EQ(fails("asset_create", {{"input", input}}),
                          (Json{{"code", "E_PARAM"}, {"detail", c.refused}}));
            continue;
        }
        ok("asset_update", write);
        const Json extra = Json::parse(stored()["extra"].get<std::string>());
        // Every accepted case has an `extra`, which this lookup on a constant object requires. A
        // removed member reads back as null through the default and so equals the null that was
        // sent.
        for (const auto& [member, value] : c.patch["extra"].items()) EXPECT_EQ(extra.value(member, Json()), value);
    }
    // The one asset is the one made at the start of the test.
    EXPECT_EQ(count("SELECT COUNT(*) FROM asset"), 1) << "no refused creation stored an asset";
}

// A write of some members leaves every other member as stored at its own moment: one another
// writer stored after the page read the asset survives, a member given as null is removed, and
// a value that is no object still replaces the whole.
TEST_F(Assets, AnExtraWriteChangesOnlyTheMembersItNames) {
    const auto id = make_asset(project, "character", "林", {{"extra", {{"age", 30}, {"gender", "女"}}}});
    const auto extra = [&] { return Json::parse(ok("asset_get", {{"id", id}})["extra"].get<std::string>()); };
    // The steps build on each other, and `stored` is the whole object after each. Age is written
    // after the voice without mentioning it, and the voice is still there; an empty patch changes
    // nothing.
    const struct {
        const char* what;
        Json patch, stored;
    } steps[] = {
        {"another writer's voice",
         {{"voice_id", "v-9"}, {"voice_name", "老周"}},
         {{"age", 30}, {"gender", "女"}, {"voice_id", "v-9"}, {"voice_name", "老周"}}},
        {"the page's age, written after its read",
         {{"age", 35}},
         {{"age", 35}, {"gender", "女"}, {"voice_id", "v-9"}, {"voice_name", "老周"}}},
        {"a voice taken away", {{"voice_id", nullptr}, {"voice_name", nullptr}}, {{"age", 35}, {"gender", "女"}}},
        {"nothing named", Json::object(), {{"age", 35}, {"gender", "女"}}},
    };
    for (const auto& step : steps) {
        ok("asset_update", {{"id", id}, {"patch", {{"extra", step.patch}}}});
        EXPECT_EQ(extra(), step.stored) << step.what;
    }
    // Planted directly, since the command stores only JSON. The next write must replace this text
    // instead of failing to merge with it.
    exec("UPDATE asset SET extra = 'not json' WHERE id = ?", {id});
    ok("asset_update", {{"id", id}, {"patch", {{"extra", {{"age", 36}}}}}});
    EXPECT_EQ(extra(), (Json{{"age", 36}})) << "stored text that is no object has no members to keep";
    // The braces make an array, which has no members to merge, so it takes the place of the stored
    // object.
    ok("asset_update", {{"id", id}, {"patch", {{"extra", {1, 2}}}}});
    EXPECT_EQ(ok("asset_get", {{"id", id}})["extra"], "[1,2]");
}

}  // namespace

}  // namespace velmora
