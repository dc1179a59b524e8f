/*
 * Checks which manifests the project import takes and which it refuses. A case in the table builds
 * the text of "data.json" from a sample project; the parameterised test writes that text into a
 * package, imports it and compares the answer, then counts rows to see what reached the database.
 * Two further tests follow the same steps by hand: one reads back how accepted values were stored,
 * the other feeds in oversized, wrongly encoded and misdeclared text.
 */
#include "export_fixture.h"
#include "package_builder.h"

#include <zip.h>

namespace velmora {

namespace {
// What the import makes of a manifest: imported, or refused with a code and detail.
struct ManifestCase {
    // Also becomes part of the test's name, with underscores for spaces and signs, so two names
    // must still differ after that change.
    const char* name;
    std::function<std::string(const pkg::Sample&)> manifest;
    Json outcome;  // null: imported
};

// GoogleTest finds this by its name and argument types and prints the case's name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const ManifestCase& c, std::ostream* os) { *os << c.name; }

std::string edited(const pkg::Sample& s, const std::function<void(Json&)>& edit) {
    Json doc = s.manifest();
    edit(doc);
    return doc.dump();
}

// The sample's text with one piece of it replaced: for what a JSON value cannot hold.
std::string replaced(const pkg::Sample& s, const std::string& from, const std::string& to) {
    // The search relies on the compact dump: "format":1 would not be found if a space followed the
    // colon.
    std::string text = s.manifest().dump();
    const size_t at = text.find(from);
    // Without this, a case whose text is no longer in the sample would import an unedited
    // manifest, and one that expects success would pass without testing anything.
    if (at == std::string::npos) throw std::runtime_error("no " + from);
    return text.replace(at, from.size(), to);
}

// Wraps 0 in that many arrays: nested(2) gives [[0]]. The package object around it adds one level,
// so nested(126) makes 127 levels in all, which the import accepts, and nested(127) makes 128,
// which it refuses.
std::string nested(int levels) {
    std::string v = "0";
    for (int i = 0; i < levels; ++i) v = "[" + v + "]";
    return v;
}

// Neighbouring cases often mark the two sides of a rule: an empty list of takes is accepted but a
// missing one is not, and 9223372036854775807, the largest signed 64-bit integer, is accepted but
// one more is not.
const ManifestCase kCases[] = {
    {"valid", [](const auto& s) { return s.manifest().dump(); }, nullptr},
    {"without takes", [](const auto& s) { return edited(s, [](Json& d) { d.erase("takes"); }); }, kBadPackageData},
    {"takes empty", [](const auto& s) { return edited(s, [](Json& d) { d["takes"] = Json::array(); }); }, nullptr},
    {"unknown key in a shot",
     [](const auto& s) { return edited(s, [](Json& d) {
                             // Builds [1,{"x":2}], so the unknown key has to be skipped together
                             // with what is nested under it.
                             d["shots"][0]["tags"] = {1, {{"x", 2}}};
                         }); }, nullptr},
    {"episode without script",
     [](const auto& s) { return edited(s, [](Json& d) { d["episodes"][0].erase("script"); }); }, nullptr},
    {"episode status null",
     [](const auto& s) { return edited(s, [](Json& d) { d["episodes"][0]["status"] = nullptr; }); }, kBadPackageData},
    {"episode status missing",
     [](const auto& s) { return edited(s, [](Json& d) { d["episodes"][0].erase("status"); }); }, kBadPackageData},
    {"shot duration 10.0", [](const auto& s) { return edited(s, [](Json& d) { d["shots"][0]["duration_s"] = 10.0; }); },
     kBadPackageData},
    {"shot duration as text",
     [](const auto& s) { return edited(s, [](Json& d) { d["shots"][0]["duration_s"] = "10"; }); }, kBadPackageData},
    {"shot duration with exponent",
     [](const auto& s) { return replaced(s, "\"duration_s\":10", "\"duration_s\":1e1"); }, kBadPackageData},
    {"take duration 10", [](const auto& s) { return edited(s, [](Json& d) { d["takes"][0]["duration_s"] = 10; }); },
     nullptr},
    {"archived true", [](const auto& s) { return edited(s, [](Json& d) { d["project"]["archived"] = true; }); },
     kBadPackageData},
    {"archived 1", [](const auto& s) { return edited(s, [](Json& d) { d["project"]["archived"] = 1; }); }, nullptr},
    {"integer past 64 bits",
     [](const auto& s) { return replaced(s, "\"exported_at\":5", "\"exported_at\":9223372036854775808"); },
     kBadPackageData},
    {"largest integer",
     [](const auto& s) { return replaced(s, "\"exported_at\":5", "\"exported_at\":9223372036854775807"); }, nullptr},
    {"format 2",
     [](const auto& s) { return edited(s, [](Json& d) { d["format"] = 2; }); },
     {{"code", "E_PKG_VERSION"}, {"detail", "unsupported format 2"}}},
    {"format as text", [](const auto& s) { return edited(s, [](Json& d) { d["format"] = "1"; }); }, kBadPackageData},
    {"format 2 with other records",
     [](const auto& s) {
         // Two faults at once: the bad shot record decides the answer, so the unsupported format
         // must not be reported before the records have been looked at.
         return edited(s, [](Json& d) {
             d["format"] = 2;
             d["shots"] = {{{"id", 1}}};
         });
     },
     kBadPackageData},
    {"two id keys in a record",
     [](const auto& s) {
         // The second key repeats the same value and is still refused. The quote before id keeps
         // the search from stopping at a key such as "shot_id".
         return replaced(s, "\"id\":\"" + s.shot + "\"", "\"id\":\"" + s.shot + "\",\"id\":\"" + s.shot + "\"");
     },
     kBadPackageData},
    {"two format keys", [](const auto& s) { return replaced(s, "\"format\":1", "\"format\":1,\"format\":1"); },
     kBadPackageData},
    {"repeated unknown key",
     [](const auto& s) { return replaced(s, "\"format\":1", "\"format\":1,\"note\":1,\"note\":{\"a\":1,\"a\":2}"); },
     nullptr},
    {"records as arrays",
     [](const auto& s) {
         return edited(s, [](Json& d) {
             Json shot = Json::array();
             // A record may also be an array of bare values. Nothing names them there, so this
             // order is what ties each value to its field.
             for (const char* k : {"id", "episode_id", "scene_no", "shot_no", "order_key", "duration_s",
                                   "action_prompt", "dialogue", "gen_mode", "selected_take_id"})
                 shot.push_back(d["shots"][0][k]);
             d["shots"][0] = shot;
         });
     },
     nullptr},
    {"record array one short",
     [](const auto& s) { return edited(s, [&s](Json& d) {
                             // Three values, ending with the version. The absent last value is not
                             // taken as null, although a left-out "script" key is.
                             d["shot_assets"] = {{s.shot, "a", 1}};
                         }); },
     kBadPackageData},
    {"package as array",
     [](const auto& s) {
         const Json d = s.manifest();
         Json a = Json::array();
         // The package itself may be an array too, with its values in the order in which the
         // export writes its keys.
         for (const char* k : {"format", "exported_at", "project", "assets", "asset_versions", "episodes", "shots",
                               "shot_assets", "gen_tasks", "takes"})
             a.push_back(d[k]);
         return a.dump();
     },
     nullptr},
    {"127 levels", [](const auto& s) { return replaced(s, "\"format\":1", "\"format\":1,\"deep\":" + nested(126)); },
     nullptr},
    {"128 levels", [](const auto& s) { return replaced(s, "\"format\":1", "\"format\":1,\"deep\":" + nested(127)); },
     kBadPackageData},
    {"white space around", [](const auto& s) { return " \n\t" + s.manifest().dump(2) + "\r\n "; }, nullptr},
    {"trailing text", [](const auto& s) { return s.manifest().dump() + " x"; }, kBadPackageData},
    {"byte-order mark", [](const auto& s) { return "\xEF\xBB\xBF" + s.manifest().dump(); }, kBadPackageData},
    {"an empty array", [](const auto&) { return std::string("[]"); }, kBadPackageData},
    {"malformed", [](const auto& s) { return s.manifest().dump().substr(10); }, kBadPackageData},
};

class PackageManifest : public ExportFixture, public ::testing::WithParamInterface<ManifestCase> {};

TEST_P(PackageManifest, IsReadByTheStrictRules) {
    const pkg::Sample sample;
    const auto package = out / "p.vmpkg";
    pkg::write_package(package, GetParam().manifest(sample));
    const Json& expected = GetParam().outcome;
    // Both branches count rows from an empty database, so 1 means the sample's episode arrived and
    // 0 means the refusal left no project behind.
    if (expected.is_null()) {
        EXPECT_EQ(ok("project_import_package", {{"srcFile", package.string()}})["project_id"], sample.project);
        EXPECT_EQ(seed::count(pool(), "episode"), 1);
    } else {
        EXPECT_EQ(fails("project_import_package", {{"srcFile", package.string()}}), expected);
        EXPECT_EQ(seed::count(pool(), "project"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PackageManifest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    // GoogleTest allows only letters, digits and underscores here: "shot duration 10.0" becomes
    // shot_duration_10_0. The cast matters because isalnum is undefined for negative char values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST_F(ExportFixture, ManifestValuesAreStoredAsRead) {
    const pkg::Sample s;
    const auto package = out / "p.vmpkg";
    pkg::write_package(package, edited(s, [](Json& d) {
                           d["episodes"][0].erase("script");
                           d["takes"][0]["duration_s"] = 10;
                           d["takes"][0].erase("sha256");
                       }));
    ok("project_import_package", {{"srcFile", package.string()}});
    EXPECT_EQ(seed::rows(pool(), "SELECT script FROM episode")[0]["script"], nullptr);
    // The type is asked of SQLite because 10 and 10.0 compare equal as JSON numbers, so the value
    // alone would not show that the integer was stored as a real.
    EXPECT_EQ(seed::rows(pool(), "SELECT duration_s, typeof(duration_s) AS t, sha256 FROM take")[0],
              Json({{"duration_s", 10.0}, {"t", "real"}, {"sha256", nullptr}}));
    const Json project = seed::rows(pool(), "SELECT created_at, updated_at FROM project")[0];
    EXPECT_EQ(project["created_at"], 1);
    EXPECT_GT(project["updated_at"].get<int64_t>(), 1000) << "the import time, not the package's";
}

// A stretch of "data.json" longer than what it may hold is refused before it is read whole,
// and so is text that is not UTF-8 or more data than the entry's header declares.
TEST_F(ExportFixture, ManifestPastWhatItMayHoldIsRefused) {
    const pkg::Sample s;
    // 2u << 20 is 2097152 spaces, two mebibytes.
    const std::string padding(2u << 20, ' ');
    const auto refused = [&](const std::string& name, const std::string& manifest) {
        const auto package = out / (name + ".vmpkg");
        pkg::write_package(package, manifest);
        return fails("project_import_package", {{"srcFile", package.string()}});
    };
    // An unknown key is otherwise ignored, but its text still counts towards the size of the
    // record that holds it.
    const Json padded_pick = refused(
        "pick", edited(s, [&](Json& d) {
            d["shot_assets"] = {{{"shot_id", s.shot}, {"asset_id", "a"}, {"asset_version", 1}, {"padding", padding}}};
        }));
    EXPECT_EQ(padded_pick["code"], "E_PARAM");
    EXPECT_TRUE(padded_pick["detail"].get<std::string>().starts_with(
        "record 1 of shot_assets in data.json is larger than the "))
        << padded_pick;
    // White space after the package is allowed, as a case above shows, but not in this amount.
    EXPECT_EQ(refused("spaces", s.manifest().dump() + padding),
              Json({{"code", "E_PARAM"}, {"detail", "data.json holds too much text outside its records"}}));
    // The byte E9 is a whole letter in Latin-1 but only the start of a three-byte sequence in
    // UTF-8.
    EXPECT_EQ(refused("latin", replaced(s, "Imported", "Import\xE9"))["code"], "E_IO");

    const auto lying = out / "lying.vmpkg";
    const std::string manifest = s.manifest().dump();
    pkg::write_package(lying, manifest);
    // Patched after writing, so the entry still holds the full text while its recorded size is
    // half of that.
    pkg::set_recorded_size(lying, "data.json", static_cast<uint32_t>(manifest.size() / 2));
    EXPECT_EQ(fails("project_import_package", {{"srcFile", lying.string()}})["code"], "E_IO");
    // Covers all four refusals above, since they share one database.
    EXPECT_EQ(seed::count(pool(), "project"), 0);
}
}  // namespace

}  // namespace velmora
