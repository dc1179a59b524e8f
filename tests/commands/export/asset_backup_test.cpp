#include "db/ids.h"
#include "export_fixture.h"

namespace velmora {

namespace {
// A project's assets as the commands store them and as an earlier build could leave them (rows
// put in the database directly), exported and imported through the commands, real files and all.
class AssetBackups : public ExportFixture {
protected:
    Json assets(db::Pool& p) { return seed::rows(p, "SELECT * FROM asset WHERE project_id=? ORDER BY id", {project}); }
    Json lists(db::Pool& p) {
        return seed::rows(p,
                          "SELECT v.asset_id, v.version, v.ref_images FROM asset_version v JOIN asset a ON "
                          "a.id=v.asset_id WHERE a.project_id=? ORDER BY v.asset_id, v.version",
                          {project});
    }
    Json update(const std::string& id, const Json& extra) { return {{"id", id}, {"patch", {{"extra", extra}}}}; }

    std::string project = seed::project(pool());
    std::string other = seed::project(pool(), "Other");
    std::string long_text = std::string(30'000, 'x');
    fs::path package = out / "backup.vmpkg";
};

// The three long members of the fault: the second is refused, so what the commands stored
// exports and imports as it is.
TEST_F(AssetBackups, WhatTheAssetCommandsStoreRestores) {
    const std::string lin = ok("asset_create", {{"input",
                                                 {{"project_id", project},
                                                  {"kind", "character"},
                                                  {"name", "林"},
                                                  {"desc_prompt", "d"},
                                                  {"extra", {{"age", "29岁"}, {"bio", long_text}}}}}})["id"];
    const std::string avatar = project + "/assets/" + lin + "/gen/head.png";
    media_file(avatar, "png bytes");
    EXPECT_EQ(fails("asset_update", update(lin, {{"notes", long_text}})),
              (Json{{"code", "E_PARAM"}, {"detail", "extra is longer than 50000 characters"}}));
    EXPECT_EQ(fails("asset_update", update(lin, {{"avatar", "/etc/passwd"}})),
              (Json{{"code", "E_PARAM"}, {"detail", "extra avatar lies outside the media directory: /etc/passwd"}}));
    ok("asset_update", update(lin, {{"avatar", avatar}}));
    ok("asset_update", {{"id", lin}, {"patch", {{"ref_images", {{{"path", avatar}, {"primary", true}}}}}}});

    ok("project_export_package", {{"projectId", project}, {"destFile", package.string()}});
    OtherApp there;
    there.ok("project_import_package", {{"srcFile", package.string()}});
    EXPECT_EQ(assets(there.pool()), assets(pool()));
    EXPECT_EQ(lists(there.pool()), lists(pool()));
    EXPECT_EQ(files::read(there.media() / avatar), "png bytes");
}

// An asset an earlier build stored past the rules stops the export, named, until a write mends
// it; the reference images of its versions, which no write changes, travel without those the
// package cannot carry. Either way, what is exported imports.
TEST_F(AssetBackups, AnAssetStoredPastTheRulesIsNamedOrLeftOutButNeverMakesAPackageNoImportTakes) {
    const std::string old = db::new_id(), own = project + "/assets/" + old + "/a.png";
    const Json extra = {{"avatar", "/etc/passwd"}, {"a", long_text}, {"b", long_text}, {"c", long_text}};
    seed::exec(pool(),
               "INSERT INTO asset (id,project_id,kind,name,name_en,head_version,extra,created_at,updated_at) "
               "VALUES (?,?,'character','旧',NULL,2,?,1,1)",
               {old, project, extra.dump()});
    const Json refs = {{{"path", "/etc/passwd"}},
                       {{"path", own}, {"primary", true}},
                       {{"path", other + "/x.png"}},
                       {{"view", "front"}}};
    seed::exec(pool(),
               "INSERT INTO asset_version (asset_id,version,desc_prompt,ref_images,created_at) VALUES "
               "(?,1,'d',?,1), (?,2,'d','not a list',2)",
               {old, refs.dump(), old});
    media_file(own, "own bytes");

    const auto export_it = [&] { return Json{{"projectId", project}, {"destFile", package.string()}}; };
    EXPECT_EQ(fails("project_export_package", export_it()),
              (Json{{"code", "E_PARAM"},
                    {"detail", "\"旧\" cannot be packaged as stored (asset " + old +
                                   " extra is longer than 50000 characters): change it and export again"}}));
    EXPECT_FALSE(fs::exists(package));

    // A write is held to the rules with the members it keeps: each refusal names what is left.
    EXPECT_EQ(fails("asset_update", update(old, {{"age", 30}})),
              (Json{{"code", "E_PARAM"}, {"detail", "extra is longer than 50000 characters"}}));
    EXPECT_EQ(fails("asset_update", update(old, {{"b", nullptr}, {"c", nullptr}})),
              (Json{{"code", "E_PARAM"}, {"detail", "extra avatar lies outside the media directory: /etc/passwd"}}));
    ok("asset_update", update(old, {{"b", nullptr}, {"c", nullptr}, {"avatar", nullptr}}));

    ok("project_export_package", export_it());
    OtherApp there;
    there.ok("project_import_package", {{"srcFile", package.string()}});
    EXPECT_EQ(assets(there.pool()), assets(pool()));
    EXPECT_EQ(lists(there.pool()),
              (Json{{{"asset_id", old}, {"version", 1}, {"ref_images", Json::array({refs[1]}).dump()}},
                    {{"asset_id", old}, {"version", 2}, {"ref_images", "[]"}}}));
    EXPECT_EQ(files::read(there.media() / own), "own bytes");
    EXPECT_EQ(lists(pool())[0]["ref_images"], refs.dump()) << "the export changes no row";
}
}  // namespace

}  // namespace velmora
