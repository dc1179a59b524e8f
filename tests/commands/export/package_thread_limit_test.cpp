// The package commands at their user's limit on threads, where the system refuses every thread
// they would start for themselves: each does its whole work on the calling thread, with the
// same result as when threads are to be had.
#include "export_fixture.h"
#include "support/own_user.h"

#include <functional>
#include <sstream>

namespace velmora {

namespace {
TEST(PackageThreadLimit, ExportAndImportDoTheirWholeWorkWithoutThreadsOfTheirOwn) {
    if (const auto why = own_user::why_unavailable(); !why.empty()) GTEST_SKIP() << why;
    const std::string report = own_user::in_child([](const own_user::ThreadCap& cap) {
        std::ostringstream said;
        OtherApp here, there;
        TempDir out;
        const std::string project = seed::project(here.pool());
        const std::string shot = seed::shot(here.pool(), seed::episode(here.pool(), project, 1), 1, 1);
        const std::string takes = project + "/takes/";
        // More files than one reader, each larger than a piece the writer takes at once.
        for (int i = 0; i < 6; ++i) {
            const std::string file = takes + std::to_string(i) + ".mp4";
            files::write(here.media() / file, std::string(300000 + i, static_cast<char>('a' + i)));
            seed::take(here.pool(), shot, seed::task(here.pool(), project), file, i);
        }
        // The import's package is made with threads to be had: each case shows its own command.
        const auto made = out / "made.vmpkg", package = out / "night.vmpkg";
        const Outcome making =
            here.dispatcher->run("project_export_package", {{"projectId", project}, {"destFile", made.string()}});
        if (making.kind != Outcome::Kind::Resolved) return "no package to import: " + making.body;
        const struct {
            OtherApp& app;
            const char* command;
            Json args;
            std::function<std::string()> missing;  // what the command's effect lacks
        } cases[] = {
            {here,
             "project_export_package",
             {{"projectId", project}, {"destFile", package.string()}},
             [&] { return fs::is_regular_file(package) ? "" : "no package; "; }},
            {there,
             "project_import_package",
             {{"srcFile", made.string()}},
             [&] {
                 const bool same = files::tree(there.media() / project) == files::tree(here.media() / project);
                 const bool rows = seed::count(there.pool(), "take") == 6;
                 return std::string(same ? "" : "other files; ") + (rows ? "" : "other rows; ");
             }},
        };
        for (const auto& c : cases) {
            cap.impose();
            const Outcome outcome = c.app.dispatcher->run(c.command, c.args);
            cap.lift();
            if (outcome.kind != Outcome::Kind::Resolved) said << c.command << " answered " << outcome.body << "; ";
            else said << c.missing();
        }
        for (const auto& entry : fs::directory_iterator(out.path()))
            if (entry.path() != made && entry.path() != package)
                said << entry.path().filename() << " was left beside the package; ";
        return said.str();
    });
    EXPECT_EQ(report, "");
}
}  // namespace

}  // namespace velmora
