/*
 * Checks the commands that add, flag and remove an asset's reference images. The list is JSON text
 * stored with each asset version, and a change writes a new version while the earlier one keeps
 * its own list. The tests plant a list or add takes through the dispatcher, then compare the
 * stored text exactly, so key order and spacing count. The results hold at most nine images and
 * one primary, and adding an image already listed changes nothing, also when several adds overlap.
 */
#include "support/production_fixture.h"

#include <future>

namespace velmora {

namespace {
class RefImages : public ProductionFixture {
protected:
    std::string project = make_project();
    // Owns the takes inserted here. Its asset id need not match the asset that receives the image.
    std::string task = insert_task("image", "asset", "a", "{}", 1);

    // Adds a take's file as a reference image: the take stands for any generated image.
    Outcome add(const std::string& asset, const std::string& path, const Json& view = nullptr) {
        // The digest is derived from the path, so entry() can predict it: path a gives sha-a.
        const auto take = insert_take(std::nullopt, task, path, 1, "sha-" + path);
        return dispatcher->run("asset_add_ref_from_take", {{"assetId", asset}, {"takeId", take}, {"view", view}});
    }
    // Overwrites the list in every version of the asset, so call it while version 1 is the only
    // one, or the history changes too.
    void set_head_list(const std::string& asset, const std::string& text) {
        exec("UPDATE asset_version SET ref_images = ? WHERE asset_id = ?", {text, asset});
    }
    std::string head_list(const std::string& asset) { return ok("asset_get", {{"id", asset}})["ref_images"]; }
};

// Keys stand in alphabetical order, as the commands write them. The view is pasted in as raw JSON,
// so a text value must bring its own quotes.
std::string entry(const std::string& path, bool primary, const std::string& view = "null") {
    return R"({"path":")" + path + R"(","primary":)" + (primary ? "true" : "false") + R"(,"sha256":"sha-)" + path +
           R"(","view":)" + view + "}";
}
std::string list(std::initializer_list<std::string> entries) {
    std::string out = "[";
    // The text is longer than the bracket only after the first entry, so no comma leads the list,
    // and no entries give [].
    for (const auto& e : entries) out += (out.size() > 1 ? "," : "") + e;
    return out + "]";
}

TEST_F(RefImages, ListOperations) {
    const std::string A = entry("a", true), B = entry("b", false), C = entry("c", false);
    std::string nine = "[";
    // These entries have a path but no flag. Adding p8 to eight of them still stores it as not
    // primary: only an image added to an empty list becomes primary, not one added to a list
    // without a primary.
    for (int i = 0; i < 9; ++i) nine += std::string(i ? "," : "") + R"({"path":"p)" + std::to_string(i) + R"("})";
    nine += "]";
    // Cuts at the last entry's comma, leaving p0 to p7.
    std::string eight = nine.substr(0, nine.rfind(",{")) + "]";

    // Each case plants initial on a new asset, runs one operation and compares the resulting text.
    // Removing a from a, b, c with a primary hands the flag to b, the first object left; a plain
    // string such as "x" is passed over. Flagging an unknown path clears the old flag and sets
    // none.
    struct Case {
        const char* name;
        std::string initial;
        const char* op;  // add, primary, remove
        std::string path;
        std::string expected;  // the new head list, or an error code
    } cases[] = {
        {"first image is primary", "[]", "add", "a", list({A})},
        {"later images are not", list({A}), "add", "b", list({A, B})},
        {"ninth image fits", eight, "add", "p8", eight.substr(0, eight.size() - 1) + "," + entry("p8", false) + "]"},
        {"tenth image does not", nine, "add", "x", "E_REF_LIMIT"},
        {"object text counts as empty", "{}", "add", "a", list({A})},
        {"malformed text counts as empty", "not json", "remove", "a", "[]"},
        {"unknown path unflags all", list({A, B}), "primary", "zzz", list({entry("a", false), B})},
        {"primary moves", list({A, B, C}), "primary", "c", list({entry("a", false), B, entry("c", true)})},
        {"removing the primary hands it on", list({A, B, C}), "remove", "a", list({entry("b", true), C})},
        {"removing another keeps it", list({A, B, C}), "remove", "b", list({A, C})},
        {"removing the last empties", list({A}), "remove", "a", "[]"},
        {"removing an unknown path rewrites", list({A, B}), "remove", "q", list({A, B})},
        {"a doubled path is flagged once", list({B, B}), "primary", "b", list({entry("b", true), B})},
        {"a doubled path is removed twice", list({A, B, C, B}), "remove", "b", list({A, C})},
        {"foreign members survive", R"([{"path":"a","primary":true,"extra":[1]}])", "add", "b",
         R"([{"extra":[1],"path":"a","primary":true},)" + B + "]"},
        {"null entries take a flag", R"([null,{"path":"a"}])", "primary", "a",
         R"([{"primary":false},{"path":"a","primary":true}])"},
        {"foreign entries are left alone", R"(["x",{"path":"a","primary":true},{"path":"b"}])", "remove", "a",
         R"(["x",{"path":"b","primary":true}])"},
    };
    for (const auto& c : cases) {
        // The persona prompt and variant are filled in so that the checks below can tell whether
        // version 2 carried them over.
        const auto asset =
            make_asset(project, "character", c.name, {{"persona_prompt", "p"}, {"variant", {{"k", "v"}}}});
        set_head_list(asset, c.initial);
        // An old time that no command would write, so the later comparison proves that updated_at
        // was set by the operation.
        exec("UPDATE asset SET updated_at = 1");
        Outcome o =
            std::string(c.op) == "add"
                ? add(asset, c.path)
                : dispatcher->run(std::string(c.op) == "primary" ? "asset_set_primary_ref" : "asset_remove_ref_image",
                                  {{"assetId", asset}, {"path", c.path}});
        // A list starts with a bracket, so this prefix can only mean an error code.
        if (c.expected.starts_with("E_")) {
            ASSERT_EQ(o.kind, Outcome::Kind::Failed) << c.name;
            EXPECT_EQ(Json::parse(o.body), (Json{{"code", c.expected}, {"detail", "max 9 reference images"}}))
                << c.name;
            // A refused add must leave no new version behind.
            EXPECT_EQ(count("SELECT head_version FROM asset WHERE id = ?", {asset}), 1) << c.name;
            continue;
        }
        ASSERT_EQ(o.kind, Outcome::Kind::Resolved) << c.name << ": " << o.body;
        Json returned = Json::parse(o.body);
        EXPECT_EQ(returned["ref_images"], c.expected) << c.name;
        // This holds even when the list comes out the same, as when an unknown path is removed.
        EXPECT_EQ(returned["head_version"], 2) << c.name;
        Json v2 = row("SELECT * FROM asset_version WHERE asset_id = ? AND version = 2", {asset});
        const char* note = std::string(c.op) == "add"       ? "add ref image"
                           : std::string(c.op) == "primary" ? "set primary ref"
                                                            : "remove ref image";
        EXPECT_EQ(v2["note"], note) << c.name;
        EXPECT_EQ(v2["desc_prompt"], std::string(c.name) + " desc") << c.name;
        EXPECT_EQ(v2["persona_prompt"], "p") << c.name;
        EXPECT_EQ(v2["variant"], R"({"k":"v"})") << c.name;
        EXPECT_EQ(returned["updated_at"], v2["created_at"]) << c.name;
        // The version before keeps its list.
        EXPECT_EQ(row("SELECT ref_images FROM asset_version WHERE asset_id = ? AND version = 1", {asset})["ref_images"],
                  c.initial)
            << c.name;
    }
}

TEST_F(RefImages, AddingFromATakeKeepsItsPathDigestAndView) {
    const auto asset = make_asset(project, "scene", "Hall");
    ASSERT_EQ(add(asset, "p/1/assets/x/gen/img.png", "front").kind, Outcome::Kind::Resolved);
    // Without a digest or a view the entry stores an empty string and null, and a remote address
    // is kept as the path.
    const auto no_digest = insert_take(std::nullopt, task, "https://cdn.example/i.png", 1);
    ok("asset_add_ref_from_take", {{"assetId", asset}, {"takeId", no_digest}});
    EXPECT_EQ(
        head_list(asset),
        R"([{"path":"p/1/assets/x/gen/img.png","primary":true,"sha256":"sha-p/1/assets/x/gen/img.png","view":"front"},)"
        R"({"path":"https://cdn.example/i.png","primary":false,"sha256":"","view":null}])");

    // One id is valid in each of these two calls, so the detail shows which lookup failed.
    EXPECT_EQ(fails("asset_add_ref_from_take", {{"assetId", asset}, {"takeId", "missing"}}),
              (Json{{"code", "E_NOT_FOUND"}, {"detail", "take"}}));
    EXPECT_EQ(fails("asset_add_ref_from_take", {{"assetId", "missing"}, {"takeId", no_digest}}),
              (Json{{"code", "E_NOT_FOUND"}, {"detail", "asset"}}));
    for (const char* command : {"asset_set_primary_ref", "asset_remove_ref_image"})
        EXPECT_EQ(fails(command, {{"assetId", "missing"}, {"path", "x"}}),
                  (Json{{"code", "E_NOT_FOUND"}, {"detail", "asset"}}));
}

TEST_F(RefImages, OneImageIsOneReferenceWithOnePrimary) {
    // Two set shots the cloud answered with one URL: the second add changes nothing.
    const auto asset = make_asset(project, "prop", "Lamp");
    add(asset, "same.png");
    add(asset, "side.png");
    // This is a new take with the same path and digest, so the match cannot rest on the take's id.
    const Outcome again = add(asset, "same.png");
    ASSERT_EQ(again.kind, Outcome::Kind::Resolved) << again.body;
    // The asset starts at version 1 and two real adds bring it to 3; the repeat resolves without
    // adding a version.
    EXPECT_EQ(Json::parse(again.body)["head_version"], 3);
    EXPECT_EQ(head_list(asset), list({entry("same.png", true), entry("side.png", false)}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM asset_version WHERE asset_id = ?", {asset}), 3);

    ok("asset_set_primary_ref", {{"assetId", asset}, {"path", "side.png"}});
    EXPECT_EQ(head_list(asset), list({entry("same.png", false), entry("side.png", true)}));
}

TEST_F(RefImages, OverlappingAddsLoseNothing) {
    const auto asset = make_asset(project, "prop", "Cup");
    std::vector<std::future<Outcome>> calls;
    for (int i = 0; i < 8; ++i) {
        // Eight different paths stay under the limit of nine. None has a digest, and that must not
        // make them count as one image.
        const auto take = insert_take(std::nullopt, task, "img" + std::to_string(i), 1);
        // The async policy gives each call its own thread, so they can overlap; deferred calls
        // would run one by one at get(). The take is captured by value because it ends with each
        // loop pass.
        calls.push_back(std::async(std::launch::async, [&, take] {
            return dispatcher->run("asset_add_ref_from_take", {{"assetId", asset}, {"takeId", take}});
        }));
    }
    // Waits for every call, so the list is read only after the last add.
    for (auto& c : calls) EXPECT_EQ(c.get().kind, Outcome::Kind::Resolved);
    Json refs = Json::parse(head_list(asset));
    EXPECT_EQ(refs.size(), 8u);
    int primaries = 0;
    for (const auto& r : refs) primaries += r["primary"].get<bool>();
    // Two adds that both saw an empty list would each have claimed the flag.
    EXPECT_EQ(primaries, 1);
    // Version 1 plus eight adds; two calls building on the same head would end lower.
    EXPECT_EQ(ok("asset_get", {{"id", asset}})["head_version"], 9);
}
}  // namespace

}  // namespace velmora
