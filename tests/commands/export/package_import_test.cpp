/*
 * Imports packages made by hand with project_import_package and checks the reply, the data
 * directory and the rows. Most inputs stand in one table, run by a single parameterised test: it
 * seeds another project, lets the case prepare the disk and build its package, takes digests of
 * the data directory, imports, and compares. A refused import must leave files and rows as they
 * were, while an accepted one adds just the sample take's file. The tests after the table need
 * other conditions, such as an empty database, damaged data or too little free space.
 */
#include "db/ids.h"
#include "export_fixture.h"
#include "package_builder.h"

#include <set>
#include <zip.h>

namespace velmora {

namespace {
using namespace std::string_literals;

// The asset a package carries where a case needs one.
const std::string kRefAsset = "0190abcd-0000-7000-8000-0000000000a1";

// A data directory that already holds another project, and a package of a new one.
struct Env {
    // Each Env makes a new sample, so its ids are known only at run time; this is why the table
    // holds functions of an Env and not finished packages.
    pkg::Sample s;
    // Ids of the project that is in the database before the import. Cases put them into the
    // package to see that it cannot reach that project.
    std::string other, other_episode, other_shot, other_take, other_asset;
    fs::path data;

    std::string take_entry() const { return "media/" + s.take_path(); }
    // The sample manifest with one edit.
    std::string manifest(const std::function<void(Json&)>& edit = nullptr) const {
        // The edit works on parsed JSON; what an object cannot hold, such as a repeated key, has
        // to be edited into the returned text.
        Json doc = s.manifest();
        if (edit) edit(doc);
        return doc.dump();
    }
    // The sample manifest whose task asks for more than its project.
    std::string manifest_with_request(const Json& more) const {
        return manifest([&](Json& d) {
            // Keys in `more` replace these, so passing a project_id changes the project the
            // request names. The result is stored as text, as the manifest expects it.
            Json request = {{"project_id", s.project}, {"prompt", "p"}};
            request.update(more);
            d["gen_tasks"][0]["request"] = request.dump();
        });
    }
    // The sample manifest with one asset of the project: its extra object (null for none) and
    // its one version's reference list (as stored text when a string).
    std::string manifest_with_asset(const Json& extra, const Json& ref_images) const {
        return manifest([&](Json& d) {
            // The outer braces make a list of one row. Its head_version 1 is the version defined
            // just below, so the asset is complete and a refusal comes from the value a case puts
            // in.
            d["assets"] = {{{"id", kRefAsset},
                            {"project_id", s.project},
                            {"kind", "prop"},
                            {"name", "Cup"},
                            {"name_en", nullptr},
                            {"head_version", 1},
                            {"extra", extra.is_null() ? Json(nullptr) : Json(extra.dump())},
                            {"created_at", 1},
                            {"updated_at", 1}}};
            d["asset_versions"] = {{{"asset_id", kRefAsset},
                                    {"version", 1},
                                    {"desc_prompt", ""},
                                    {"persona_prompt", nullptr},
                                    {"ref_images", ref_images.is_string() ? ref_images : Json(ref_images.dump())},
                                    {"variant", nullptr},
                                    {"note", nullptr},
                                    {"created_at", 1}}};
        });
    }
    // The sample package with the take's file and more entries.
    void package(const fs::path& path, const std::vector<pkg::Entry>& more = {}, const std::string& text = "") const {
        // The take's file is part of every package made here, so an accepted import reports at
        // least one media file.
        std::vector<pkg::Entry> entries{{take_entry(), "take bytes"}};
        entries.insert(entries.end(), more.begin(), more.end());
        // An empty text stands for the unedited sample manifest.
        pkg::write_package(path, text.empty() ? manifest() : text, entries);
    }
};

// The package's bytes with every occurrence of one text replaced by another of its length.
void patch_bytes(const fs::path& path, const std::string& from, const std::string& to) {
    // The offsets in the archive are not adjusted, which is why both texts must have the same
    // length. A name stands in the local and the central header, so replacing every occurrence
    // renames the entry in both.
    std::string bytes = files::read(path);
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
    files::write(path, bytes);
}

struct BadInput {
    const char* name;
    std::function<void(const Env&, const fs::path&)> build;
    // {"media_files": n} when the import goes through, else the refusal (its detail only
    // when fixed).
    std::function<Json(const Env&)> outcome;
    // Runs before the package is built and before the digests are taken, so what it puts on disk
    // counts as already there. Null when a case needs nothing.
    std::function<void(const Env&)> prepare = nullptr;
};

// googletest finds this by the argument's type and prints the name in place of the struct's raw
// bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

Json imported(int n) { return {{"media_files", n}}; }
// Without a detail only the code is compared, for refusals whose wording is not fixed.
Json refused(const char* code, const std::string& detail = "") {
    return detail.empty() ? Json{{"code", code}} : Json{{"code", code}, {"detail", detail}};
}

// Where a case with an odd entry expects one media file, that one is the sample take: the odd
// entry is skipped and the rest imported. Cases with a refusal reject the whole package.
const BadInput kInputs[] = {
    {"entry climbing out with dot dot",
     [](const Env& e, const fs::path& p) {
         // The second name first enters the project's own directory and then climbs, so looking
         // only at how a name begins would not catch it.
         e.package(p, {{"media/../escape.txt", "x"}, {"media/" + e.s.project + "/../../up.txt", "x"}});
     },
     [](const Env&) { return imported(1); }},
    {"absolute entry",
     [](const Env& e, const fs::path& p) {
         // After "media/" the rest is /etc/evil, an absolute path, and joining that to a directory
         // with fs::path would discard the directory.
         e.package(p, {{"media//etc/evil", "x"}});
     },
     [](const Env&) { return imported(1); }},
    {"dots inside a name",
     [](const Env& e, const fs::path& p) {
         // This name does not climb anywhere, but two dots in a row are enough for the entry to be
         // skipped.
         e.package(p, {{"media/" + e.s.project + "/a..b.mp4", "x"}});
     },
     [](const Env&) { return imported(1); }},
    {"directory entries",
     [](const Env& e, const fs::path& p) {
         // Names ending in a slash hold no data; they are not counted as media files.
         e.package(p, {{"media/", ""}, {"media/" + e.s.project + "/dir/", ""}});
     },
     [](const Env&) { return imported(1); }},
    {"entry outside media",
     [](const Env& e, const fs::path& p) {
         e.package(p, {{"other/readme.txt", "x"}});
     },
     [](const Env&) { return imported(1); }},
    {"symbolic link entry",
     [](const Env& e, const fs::path& p) {
         // For a link entry the data is the target. Unlike the climbing names above, it fails the
         // import instead of being skipped.
         e.package(p, {{"media/" + e.s.project + "/link", "/etc/passwd", 0, 0120777u}});
     },
     [](const Env& e) {
         return refused("E_PARAM", "package entry media/" + e.s.project + "/link is a symbolic link");
     }},
    {"entry in another project's directory",
     [](const Env& e, const fs::path& p) {
         // The name is well formed and stays inside the media directory, so only its first
         // directory tells that it belongs to someone else.
         e.package(p, {{"media/" + e.other + "/q.mp4", "overwritten"}});
     },
     [](const Env& e) {
         return refused("E_PARAM", "package entry media/" + e.other + "/q.mp4 lies outside the project's media");
     }},
    {"another project's thumbnail",
     [](const Env& e, const fs::path& p) {
         // Projects share the thumbs directory, so the path alone does not show an owner; the file
         // is already there as the thumbnail of the other project's take.
         e.package(p, {{"media/thumbs/q.jpg", "overwritten"}});
     },
     [](const Env&) {
         return refused("E_PARAM", "package entry media/thumbs/q.jpg would replace a file of another project");
     }},
    {"bzip2 entry",
     [](const Env& e, const fs::path& p) {
         // libzip writes this one itself, so the tests need a libzip built with bzip2 support.
         e.package(p, {{"media/" + e.s.project + "/b.txt", "bz", ZIP_CM_BZIP2}});
     },
     [](const Env&) { return refused("E_IO"); }},
    {"xz entry",
     [](const Env& e, const fs::path& p) {
         e.package(p, {{"media/" + e.s.project + "/x.txt", "xz"}});
         // The data stays stored as it is and only the recorded method changes, which is enough
         // for the entry to be refused.
         pkg::set_recorded_method(p, "media/" + e.s.project + "/x.txt", 95);
     },
     [](const Env&) { return refused("E_IO"); }},
    {"truncated archive",
     [](const Env& e, const fs::path& p) {
         e.package(p);
         // The end record of a zip takes 22 bytes, so cutting 30 removes it whole together with
         // the tail of the central directory.
         fs::resize_file(p, fs::file_size(p) - 30);
     },
     [](const Env&) { return refused("E_IO"); }},
    {"not a zip at all", [](const Env&, const fs::path& p) { files::write(p, "just text"); },
     [](const Env&) { return refused("E_IO"); }},
    {"zip without data.json",
     [](const Env& e, const fs::path& p) {
         // A sound archive with a media file, so the refusal is about the content (E_PARAM) and
         // not about reading it (E_IO).
         pkg::write_zip(p, {{e.take_entry(), "x"}});
     },
     [](const Env&) { return refused("E_PARAM", "not a vmpkg file"); }},
    {"data.json compressed with bzip2",
     [](const Env& e, const fs::path& p) {
         // For a media entry this method gives E_IO; for the manifest it means that the file does
         // not count as a package.
         pkg::write_zip(p, {{"data.json", e.manifest(), ZIP_CM_BZIP2}});
     },
     [](const Env&) { return refused("E_PARAM", "not a vmpkg file"); }},
    {"manifest with repeated keys",
     [](const Env& e, const fs::path& p) {
         std::string text = e.manifest();
         // Position 1 is just after the opening brace. The added value equals the real one, so the
         // refusal is due to the repetition and not to an unsupported format.
         text.insert(1, "\"format\":1,");
         e.package(p, {}, text);
     },
     [](const Env&) { return kBadPackageData; }},
    {"manifest nested too deep",
     [](const Env& e, const fs::path& p) {
         std::string text = e.manifest();
         // Well-formed JSON, 200 arrays deep, under a key the manifest does not otherwise have.
         text.insert(1, "\"x\":" + std::string(200, '[') + std::string(200, ']') + ",");
         e.package(p, {}, text);
     },
     [](const Env&) { return kBadPackageData; }},
    {"wrong version",
     [](const Env& e, const fs::path& p) { e.package(p, {}, e.manifest([](Json& d) { d["format"] = 7; })); },
     [](const Env&) { return refused("E_PKG_VERSION", "unsupported format 7"); }},
    {"asset id of another project",
     [](const Env& e, const fs::path& p) {
         // The row claims the package's own project, but the id already belongs to the other one
         // in the database, and that is what decides.
         e.package(p, {}, e.manifest([&](Json& d) {
             d["assets"] = {{{"id", e.other_asset},
                             {"project_id", e.s.project},
                             {"kind", "prop"},
                             {"name", "Mine"},
                             {"head_version", 1},
                             {"created_at", 1},
                             {"updated_at", 1}}};
         }));
     },
     [](const Env& e) { return refused("E_PARAM", "asset " + e.other_asset + " belongs to another project"); }},
    {"take id of another project",
     [](const Env& e, const fs::path& p) {
         e.package(p, {}, e.manifest([&](Json& d) { d["takes"][0]["id"] = e.other_take; }));
     },
     [](const Env& e) { return refused("E_PARAM", "take " + e.other_take + " belongs to another project"); }},
    {"episode put under another project",
     [](const Env& e, const fs::path& p) {
         // The reverse of the two cases above: the episode's id is new, but the row would hang it
         // under a project that is already there.
         e.package(p, {}, e.manifest([&](Json& d) { d["episodes"][0]["project_id"] = e.other; }));
     },
     [](const Env& e) { return refused("E_PARAM", "episode " + e.s.episode + " belongs to another project"); }},
    {"shot put under another project's episode",
     [](const Env& e, const fs::path& p) {
         e.package(p, {}, e.manifest([&](Json& d) { d["shots"][0]["episode_id"] = e.other_episode; }));
     },
     [](const Env& e) {
         return refused("E_PARAM",
                        "shot " + e.s.shot + " episode_id names episode " + e.other_episode + " of another project");
     }},
    {"project id naming a path",
     [](const Env& e, const fs::path& p) {
         // The id is also the name of the project's media directory, so one with a slash would
         // place the files inside another project's directory.
         e.package(p, {}, e.manifest([&](Json& d) { d["project"]["id"] = e.other + "/inside"; }));
     },
     [](const Env& e) { return refused("E_PARAM", "package project id is not a plain name: " + e.other + "/inside"); }},
    {"link standing at the entry's own name", [](const Env& e, const fs::path& p) { e.package(p); },
     [](const Env&) { return imported(1); },
     [](const Env& e) {
         // Writing through the link would change victim.txt, whose digest is already recorded; the
         // link itself has to give way to a regular file.
         files::write(e.data / "victim.txt", "victim");
         fs::create_directories((e.data / "media" / e.s.take_path()).parent_path());
         fs::create_symlink(e.data / "victim.txt", e.data / "media" / e.s.take_path());
     }},
    {"task asking for another project's shot",
     [](const Env& e, const fs::path& p) {
         // The columns of the task are in order and the foreign id stands inside its request text,
         // so that text has to be parsed and checked too.
         e.package(p, {}, e.manifest_with_request({{"shot_id", e.other_shot}}));
     },
     [](const Env& e) {
         return refused("E_PARAM",
                        "task " + e.s.task + " request shot_id names shot " + e.other_shot + " of another project");
     }},
    {"task asking for another project's asset",
     [](const Env& e, const fs::path& p) {
         e.package(p, {}, e.manifest_with_request({{"asset_id", e.other_asset}}));
     },
     [](const Env& e) {
         return refused("E_PARAM",
                        "task " + e.s.task + " request asset_id names asset " + e.other_asset + " of another project");
     }},
    {"task asking for another project",
     [](const Env& e, const fs::path& p) {
         // Replaces the sample's own project_id in the request.
         e.package(p, {}, e.manifest_with_request({{"project_id", e.other}}));
     },
     [](const Env& e) { return refused("E_PARAM", "task " + e.s.task + " names another project"); }},
    {"asset version whose reference entry has no text path",
     [](const Env& e, const fs::path& p) { e.package(p, {}, e.manifest_with_asset(nullptr, R"([{"path":123}])")); },
     [](const Env&) {
         // Entries of the list are counted from 0 in the message, versions from 1.
         return refused("E_PARAM", "asset " + kRefAsset + " version 1 ref_images entry 0 has no text path");
     }},
    {"pick of another project's asset",
     [](const Env& e, const fs::path& p) {
         e.package(p, {}, e.manifest([&](Json& d) {
             // These rows have no id of their own, so the message identifies the pick by its shot.
             d["shot_assets"] = {
                 {{"shot_id", e.s.shot}, {"asset_id", e.other_asset}, {"asset_version", 1}, {"variant_key", nullptr}}};
         }));
     },
     [](const Env& e) {
         return refused("E_PARAM",
                        "pick of shot " + e.s.shot + " asset_id names asset " + e.other_asset + " of another project");
     }},
    {"shot selecting another project's take",
     [](const Env& e, const fs::path& p) {
         e.package(p, {}, e.manifest([&](Json& d) { d["shots"][0]["selected_take_id"] = e.other_take; }));
     },
     [](const Env& e) {
         return refused("E_PARAM",
                        "shot " + e.s.shot + " selected_take_id names take " + e.other_take + " of another project");
     }},
    {"task aimed at another project's shot",
     [](const Env& e, const fs::path& p) {
         e.package(p, {}, e.manifest([&](Json& d) { d["gen_tasks"][0]["target_id"] = e.other_shot; }));
     },
     [](const Env& e) {
         return refused("E_PARAM",
                        "task " + e.s.task + " target_id names shot " + e.other_shot + " of another project");
     }},
    {"task aimed at another project's asset under a shot's type",
     [](const Env& e, const fs::path& p) {
         // target_type still says shot, but the id is that of an asset: it has to be looked up
         // among the other project's assets as well as its shots.
         e.package(p, {}, e.manifest([&](Json& d) { d["gen_tasks"][0]["target_id"] = e.other_asset; }));
     },
     [](const Env& e) {
         return refused("E_PARAM",
                        "task " + e.s.task + " target_id names asset " + e.other_asset + " of another project");
     }},
    {"take file naming another project's file",
     [](const Env& e, const fs::path& p) {
         // The package holds no entry for this path; the row alone would tie the take to a file of
         // the other project.
         e.package(p, {}, e.manifest([&](Json& d) { d["takes"][0]["file_path"] = e.other + "/q.mp4"; }));
     },
     [](const Env& e) {
         return refused("E_PARAM",
                        "take " + e.s.take + " file_path lies outside the project's media: " + e.other + "/q.mp4");
     }},
    {"take thumbnail of another project's take",
     [](const Env& e, const fs::path& p) {
         // The path is a legal one inside the media directory, but the thumbnail there belongs to
         // the other project and the package brings none of that name.
         e.package(p, {}, e.manifest([&](Json& d) { d["takes"][0]["thumb_path"] = "thumbs/q.jpg"; }));
     },
     [](const Env& e) {
         return refused("E_PARAM", "take " + e.s.take + " thumb_path lies outside the project's media: thumbs/q.jpg");
     }},
    {"take path that only begins like a URL",
     [](const Env& e, const fs::path& p) {
         // Starts with "http" but has no "://", so it counts as a relative path, and as such it
         // climbs out of the media directory.
         e.package(p, {}, e.manifest([&](Json& d) { d["takes"][0]["file_path"] = "http/../../../../etc/passwd"; }));
     },
     [](const Env& e) {
         return refused("E_PARAM", "take " + e.s.take +
                                       " file_path lies outside the media directory: http/../../../../etc/passwd");
     }},
    {"take URL without a host",
     [](const Env& e, const fs::path& p) {
         // The scheme is complete but no host follows it, so this is not accepted as a remote URL
         // and is judged as a path.
         e.package(p, {}, e.manifest([&](Json& d) { d["takes"][0]["file_path"] = "https:///etc/passwd"; }));
     },
     [](const Env& e) {
         return refused("E_PARAM",
                        "take " + e.s.take + " file_path lies outside the media directory: https:///etc/passwd");
     }},
    {"take path holding a NUL",
     [](const Env& e, const fs::path& p) {
         // The s suffix keeps the NUL: as a plain literal the text would end before it and add
         // nothing. A C call would stop at the NUL and see the take's proper path.
         e.package(p, {}, e.manifest([&](Json& d) { d["takes"][0]["file_path"] = e.s.take_path() + "\0.txt"s; }));
     },
     [](const Env& e) { return refused("E_PARAM", "take " + e.s.take + " file_path holds a control character"); }},
    {"reference image naming another project's file",
     [](const Env& e, const fs::path& p) {
         // The first image is in order and the second is not, so the index 1 in the message shows
         // that the check goes past the first entry.
         e.package(p, {},
                   e.manifest_with_asset(nullptr, Json::array({{{"path", e.s.take_path()}, {"primary", true}},
                                                               {{"path", e.other + "/q.mp4"}}})));
     },
     [](const Env& e) {
         return refused("E_PARAM", "asset " + kRefAsset + " version 1 ref_images entry 1 path lies outside the " +
                                       "project's media: " + e.other + "/q.mp4");
     }},
    {"avatar holding a NUL",
     [](const Env& e, const fs::path& p) {
         // In the stored extra text the NUL is an escape sequence and appears only once that text
         // is parsed, so the raw text would not reveal it.
         e.package(p, {}, e.manifest_with_asset({{"avatar", e.s.project + "/a\0.png"s}}, Json::array()));
     },
     [](const Env&) { return refused("E_PARAM", "asset " + kRefAsset + " extra avatar holds a control character"); }},
    {"voice sample climbing out",
     [](const Env& e, const fs::path& p) {
         // Another path that merely looks remote at its start; from the media directory it leads
         // to the database.
         e.package(p, {}, e.manifest_with_asset({{"sample_path", "http/../velmora.db"}}, Json::array()));
     },
     [](const Env&) {
         return refused("E_PARAM", "asset " + kRefAsset +
                                       " extra sample_path lies outside the media directory: http/../velmora.db");
     }},
    {"project media directory of another project",
     [](const Env& e, const fs::path& p) {
         // Every other path of the sample still lies under its own project, so the directory given
         // here is the only cause of the refusal.
         e.package(p, {}, e.manifest([&](Json& d) { d["project"]["media_root"] = e.other; }));
     },
     [](const Env& e) {
         return refused("E_PARAM",
                        "project " + e.s.project + " media_root lies outside the project's media: " + e.other);
     }},
    {"remote URLs and the project's own paths",
     [](const Env& e, const fs::path& p) {
         const std::string own = e.s.project + "/assets/" + kRefAsset + "/gen/a.png";
         // The accepted counterpart to the path cases: a URL with port, query and fragment, one
         // with an IPv6 host, local paths under the project, and a value that is no path at all.
         // The local files are not in the package, and their absence does not fail the import.
         e.package(p, {},
                   e.manifest_with_asset({{"avatar", "https://cdn.example.com:8443/a.png?x=1#f"},
                                          {"sample_path", e.s.project + "/voices/a.mp3"},
                                          {"age", 3}},
                                         Json::array({{{"path", own}}, {{"path", "http://[::1]/b.png"}}})));
     },
     [](const Env&) { return imported(1); }},
    {"project title past the length a command accepts",
     [](const Env& e, const fs::path& p) {
         // One character over the limit of 500.
         e.package(p, {}, e.manifest([](Json& d) { d["project"]["title"] = std::string(501, 'x'); }));
     },
     [](const Env&) { return refused("E_PARAM", "project title is longer than 500 characters"); }},
    {"shot dialogue past the length a command accepts",
     [](const Env& e, const fs::path& p) {
         // One character over the limit of 50000.
         e.package(p, {}, e.manifest([](Json& d) { d["shots"][0]["dialogue"] = std::string(50'001, 'x'); }));
     },
     [](const Env&) { return refused("E_PARAM", "shot dialogue is longer than 50000 characters"); }},
    {"take file path that is absolute",
     [](const Env& e, const fs::path& p) {
         e.package(p, {}, e.manifest([](Json& d) { d["takes"][0]["file_path"] = "/etc/passwd"; }));
     },
     [](const Env& e) {
         return refused("E_PARAM", "take " + e.s.take + " file_path lies outside the media directory: /etc/passwd");
     }},
    {"take file path climbing out",
     [](const Env& e, const fs::path& p) {
         // Begins with the project's own directory, so a comparison of the start would accept it:
         // the first .. returns to media, the second to the data directory.
         e.package(p, {}, e.manifest([&](Json& d) { d["takes"][0]["file_path"] = e.s.project + "/../../velmora.db"; }));
     },
     [](const Env& e) {
         return refused("E_PARAM", "take " + e.s.take + " file_path lies outside the media directory: " + e.s.project +
                                       "/../../velmora.db");
     }},
    {"take thumbnail path that is absolute",
     [](const Env& e, const fs::path& p) {
         e.package(p, {}, e.manifest([](Json& d) { d["takes"][0]["thumb_path"] = "/tmp/t.jpg"; }));
     },
     [](const Env& e) {
         return refused("E_PARAM", "take " + e.s.take + " thumb_path lies outside the media directory: /tmp/t.jpg");
     }},
    {"media entry named twice",
     [](const Env& e, const fs::path& p) {
         // The two differ in their data, so once they share a name it would be unclear which one
         // the project should get.
         e.package(p, {{"media/" + e.s.project + "/a.txt", "first"}, {"media/" + e.s.project + "/b.txt", "second"}});
         patch_bytes(p, e.s.project + "/b.txt", e.s.project + "/a.txt");  // libzip itself never writes a name twice
     },
     [](const Env& e) {
         return refused("E_PARAM", "package entry media/" + e.s.project + "/a.txt appears more than once");
     }},
    {"data.json named twice",
     [](const Env& e, const fs::path& p) {
         // Another complete manifest with a different title, under a name of equal length. Outside
         // media/ it would be skipped as long as its name differed from data.json.
         e.package(p, {{"data.jsoN", e.manifest([](Json& d) { d["project"]["title"] = "Second"; })}});
         patch_bytes(p, "data.jsoN", "data.json");
     },
     [](const Env&) { return refused("E_PARAM", "package entry data.json appears more than once"); }},
    {"entry inflating beyond its declared size",
     [](const Env& e, const fs::path& p) {
         const std::string name = "media/" + e.s.project + "/bomb.bin";
         // 16 MiB of zeros deflate to a small archive, and the headers are then made to declare
         // 1000 bytes. Writing has to stop on the mismatch instead of going by the declared size.
         e.package(p, {{name, std::string(16 << 20, '\0'), ZIP_CM_DEFLATE}});
         pkg::set_recorded_size(p, name, 1000);
     },
     [](const Env&) { return refused("E_IO"); }},
    {"project directory is a link out of the media directory", [](const Env& e, const fs::path& p) { e.package(p); },
     [](const Env&) { return refused("E_IO"); },
     [](const Env& e) {
         // A link in place of the take's file is replaced, but one in place of the project's
         // directory fails the import. Anything written through it would appear under outside/ and
         // change the digests.
         fs::create_directories(e.data / "outside");
         fs::create_directory_symlink(e.data / "outside", e.data / "media" / e.s.project);
     }},
};

class PackageImportBadInput : public ExportFixture, public ::testing::WithParamInterface<BadInput> {
protected:
    // Every file of the data directory but the database's own, with its digest.
    std::map<std::string, std::string> data_files() {
        auto tree = files::tree(dir.path());
        // The database changes with normal work and is checked through its rows instead. The
        // prefix also covers files beside it whose names begin the same way.
        std::erase_if(tree, [](const auto& f) { return f.first.starts_with("velmora.db"); });
        return tree;
    }
};

TEST_P(PackageImportBadInput, IsRefusedOrSkippedAndNothingOfItIsWritten) {
    Env env;
    // Must be set before prepare runs, which builds its paths from it.
    env.data = dir.path();
    env.other = seed::project(pool(), "Other");
    env.other_episode = seed::episode(pool(), env.other, 1);
    env.other_shot = seed::shot(pool(), env.other_episode, 1, 1);
    env.other_take =
        seed::take(pool(), env.other_shot, seed::task(pool(), env.other), env.other + "/q.mp4", 1, "thumbs/q.jpg");
    // The fixture has no helper for assets, so the row is inserted directly.
    env.other_asset = db::new_id();
    seed::exec(pool(),
               "INSERT INTO asset (id,project_id,kind,name,created_at,updated_at) VALUES (?,?,'prop','Cup',1,1)",
               {env.other_asset, env.other});
    // Real files at the other project's paths, so that overwriting either of them shows up as a
    // changed digest.
    media_file(env.other + "/q.mp4", "other take");
    media_file("thumbs/q.jpg", "other thumb");
    if (GetParam().prepare) GetParam().prepare(env);

    // Kept in `out`, outside the data directory, so that the package itself does not appear among
    // the digests.
    const auto package = out / "p.vmpkg";
    GetParam().build(env, package);
    // Taken after prepare and build, so that any difference found later was made by the import.
    const auto before = data_files();
    const Json expected = GetParam().outcome(env);

    if (expected.contains("media_files")) {
        const Json result = ok("project_import_package", {{"srcFile", package.string()}});
        EXPECT_EQ(result["media_files"], expected["media_files"]);
        auto grown = before;
        // This digest is read from the imported file, so the comparison covers which files exist
        // and whether the earlier ones still have their bytes.
        grown["media/" + env.s.take_path()] = files::digest(media() / env.s.take_path());
        EXPECT_EQ(data_files(), grown) << "only the project's own file is written";
        // Matters for the case that puts a link at this path beforehand.
        EXPECT_FALSE(fs::is_symlink(media() / env.s.take_path()));
        EXPECT_FALSE(fs::exists(dir.path() / "escape.txt"));
        EXPECT_FALSE(fs::exists(dir.path().parent_path() / "up.txt"));
        // The other project and the imported one.
        EXPECT_EQ(seed::count(pool(), "project"), 2);
    } else {
        Json error = fails("project_import_package", {{"srcFile", package.string()}});
        // The case fixes only the code, so the wording is taken out before the comparison.
        if (!expected.contains("detail")) error.erase("detail");
        EXPECT_EQ(error, expected);
        EXPECT_EQ(data_files(), before);
        // Just the other project and its one take, both seeded above.
        EXPECT_EQ(seed::count(pool(), "project"), 1);
        EXPECT_EQ(seed::count(pool(), "take"), 1);
    }
}

// googletest accepts only letters, digits and underscores here and needs unique names, so two
// cases must differ in more than their punctuation.
INSTANTIATE_TEST_SUITE_P(Table, PackageImportBadInput, ::testing::ValuesIn(kInputs), [](const auto& info) {
    std::string name = info.param.name;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // have.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST_F(ExportFixture, TakeWhoseTaskIsNowhereRollsBackEveryRow) {
    const pkg::Sample s;
    const auto package = out / "p.vmpkg";
    Json doc = s.manifest();
    // E_DB and not E_PARAM: the dangling reference is caught by the database while the rows go in,
    // so rows already inserted have to be undone.
    doc["takes"][0]["task_id"] = "missing";
    pkg::write_package(package, doc.dump(), {{"media/" + s.take_path(), "bytes"}});
    EXPECT_EQ(fails("project_import_package", {{"srcFile", package.string()}})["code"], "E_DB");
    for (const char* table : {"project", "episode", "shot", "gen_task", "take"})
        EXPECT_EQ(seed::count(pool(), table), 0) << table;
    // The rollback covers rows only, so the file stays; in the checksum test below the failure
    // comes while files are being written, and there they are removed.
    EXPECT_EQ(files::read(media() / s.take_path()), "bytes") << "media files are written before the rows";
}

// Entries are written several at a time: one whose data no longer matches its checksum
// still fails the whole import, and none of its files is left behind, whole or in part.
TEST_F(ExportFixture, EntryFailingItsChecksumFailsTheImportAndLeavesNoPartialFile) {
    const pkg::Sample s;
    const auto package = out / "p.vmpkg";
    std::vector<pkg::Entry> entries;
    // Eight entries of 300000 bytes, each filled with its own letter, so the patch below can pick
    // out one of them by its content.
    for (char c = 'a'; c <= 'h'; ++c)
        entries.push_back({"media/" + s.project + "/clip-" + c + ".mp4", std::string(300000, c)});
    pkg::write_package(package, s.manifest().dump(), entries);
    // Alters every group of four in clip-f.mp4 and leaves the recorded checksum as it was. The
    // manifest is deflated and not stored as readable text.
    patch_bytes(package, "ffff", "ffFf");  // stored entries: the data lies in the archive as it is

    const Json error = fails("project_import_package", {{"srcFile", package.string()}});
    EXPECT_EQ(error["code"], "E_IO");
    // The message must name the entry at fault, whichever of the entries in progress finishes
    // first.
    EXPECT_NE(error["detail"].get<std::string>().find("clip-f.mp4"), std::string::npos) << error;
    EXPECT_EQ(seed::count(pool(), "project"), 0);
    // Checked apart from the next line so that a leftover partial file is reported by name.
    for (const auto& [name, digest] : files::tree(media())) EXPECT_FALSE(name.ends_with(".part")) << name;
    EXPECT_TRUE(files::tree(media()).empty()) << "the entries that were whole are not kept either";
}

// Tasks that were still running where the package was made would be posted as new paid jobs
// on this account at the next start: they arrive canceled, to be retried only by the user.
TEST_F(ExportFixture, TasksStillActiveArriveCanceled) {
    const pkg::Sample s;
    Json doc = s.manifest();
    const Json task = doc["gen_tasks"][0];
    doc["gen_tasks"] = Json::array();
    // Status in the package and status expected after the import: the three active ones turn into
    // canceled, the three finished ones stay.
    const std::vector<std::pair<std::string, std::string>> statuses = {
        {"queued", "canceled"},     {"submitted", "canceled"}, {"polling", "canceled"},
        {"succeeded", "succeeded"}, {"failed", "failed"},      {"canceled", "canceled"}};
    for (const auto& [before, after] : statuses) {
        Json t = task;
        t["id"] = db::new_id();
        t["status"] = before;
        // Even a task that has a job id at the provider must not be taken up again here.
        t["provider_task_id"] = "job-" + before;
        doc["gen_tasks"].push_back(t);
    }
    // The sample's own task is gone from the list, so the take has to name one of the new ones, or
    // its row would be refused. Index 3 is the succeeded task.
    doc["takes"][0]["task_id"] = doc["gen_tasks"][3]["id"];
    const auto package = out / "p.vmpkg";
    pkg::write_package(package, doc.dump(), {{"media/" + s.take_path(), "bytes"}});

    ok("project_import_package", {{"srcFile", package.string()}});
    for (size_t i = 0; i < statuses.size(); ++i)
        EXPECT_EQ(
            seed::rows(pool(), "SELECT status FROM gen_task WHERE id=?", {doc["gen_tasks"][i]["id"]})[0]["status"],
            statuses[i].second)
            << statuses[i].first;
    // Counts over all tasks, as a second check beside the single rows.
    EXPECT_EQ(ok("task_stats")["active"], 0);
}

// Entries whose declared sizes together exceed the free space are refused before anything is
// written, whatever they really hold.
TEST_F(ExportFixture, PackageLargerThanTheFreeSpaceIsRefusedBeforeWriting) {
    const pkg::Sample s;
    const auto package = out / "p.vmpkg";
    std::vector<pkg::Entry> huge;
    // Adds entries until their declared sizes pass the free space. With 10 GiB free, three entries
    // are made: 3 x 4294967040 = 12884901120 bytes. Each size stays just below 0xFFFFFFFF, the
    // value that would refer a reader to a Zip64 field.
    for (uintmax_t declared = 0; declared <= fs::space(media()).available; declared += 0xFFFFFF00u)
        huge.push_back({"media/" + s.project + "/huge" + std::to_string(huge.size()), "x"});
    pkg::write_package(package, s.manifest().dump(), huge);
    // Each entry really holds one byte, so the archive stays small and only its headers speak of
    // gigabytes.
    for (const auto& entry : huge) pkg::set_recorded_size(package, entry.name, 0xFFFFFF00u);

    const Json error = fails("project_import_package", {{"srcFile", package.string()}});
    EXPECT_EQ(error["code"], "E_IO");
    // Only the start is compared, because the text goes on after it.
    EXPECT_TRUE(error["detail"].get<std::string>().starts_with("not enough free space for the package")) << error;
    EXPECT_TRUE(files::tree(media()).empty());
    EXPECT_EQ(seed::count(pool(), "project"), 0);
}

TEST_F(ExportFixture, MissingPackageFileIsAnIoError) {
    // The directory exists and only the file is absent; the message has to name it.
    const Json error = fails("project_import_package", {{"srcFile", (out / "absent.vmpkg").string()}});
    EXPECT_EQ(error["code"], "E_IO");
    EXPECT_NE(error["detail"].get<std::string>().find("absent.vmpkg"), std::string::npos) << error;
}
}  // namespace

}  // namespace velmora
