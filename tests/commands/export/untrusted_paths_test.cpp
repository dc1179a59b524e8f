/*
 * Gives the commands paths they must not use and checks both the error code and that nothing on
 * disk has changed. The fixture prepares a project with one selected take, plus a FIFO and a
 * folder in the output directory as targets of the wrong kind. expect_refused() tries each command
 * with each path; the remaining tests cover export directories, the content and size of local
 * images, and links inside the media directory.
 */
#include "export_fixture.h"

#include <string>
#include <sys/stat.h>

namespace velmora {

// Paths a caller names for a command to write or read: the data directory, special files,
// relative paths and NUL characters are refused before anything is written or read.
namespace {
using namespace std::string_literals;
// The s suffix keeps all 8 characters. Built from a plain literal, the string would end at the NUL
// and be the ordinary path /tmp/a.
const std::string kNul = "/tmp/a\0b"s;

class UntrustedPaths : public ExportFixture {
protected:
    UntrustedPaths() {
        // The members below are initialised before this body runs, in the order they are declared:
        // project, then episode, then shot. Each needs the one before it, so their order must
        // stay.
        media_file(project + "/take.mp4", "take");
        seed::select(pool(), shot, seed::take(pool(), shot, seed::task(pool(), project), project + "/take.mp4", 1));
        fs::create_directory(out / "folder");
        ::mkfifo((out / "fifo").c_str(), 0600);
    }
    // Asks for the file type without opening the file, since opening a FIFO can block until
    // another process opens its other end.
    static bool is_fifo(const fs::path& p) { return fs::status(p).type() == fs::file_type::fifo; }

    struct NamedPath {
        const char* name;
        std::string path;
    };
    // A command with its other arguments and the key that names the path.
    struct PathCommand {
        const char* command;
        Json args;
        const char* key;
    };
    // Every command refuses every path with "E_PARAM".
    void expect_refused(const std::vector<PathCommand>& commands, const std::vector<NamedPath>& paths) {
        for (const auto& c : commands) {
            for (const auto& p : paths) {
                SCOPED_TRACE(std::string(c.command) + ": " + p.name);
                // A fresh copy for each path, so the shared argument table keeps no path from an
                // earlier round.
                Json args = c.args;
                args[c.key] = p.path;
                EXPECT_EQ(fails(c.command, args)["code"], "E_PARAM");
            }
        }
    }

    std::string project = seed::project(pool());
    std::string episode = seed::episode(pool(), project, 1);
    std::string shot = seed::shot(pool(), episode, 1, 1);
};

TEST_F(UntrustedPaths, DestinationsThatWouldDestroySomethingAreRefused) {
    const std::string database = (dir / "velmora.db").string();
    // Taken before the commands run and compared afterwards, because a refusal that came after the
    // file was opened for writing could still have damaged it.
    const std::string database_digest = files::digest(database);
    const std::string fifo = (out / "fifo").string();
    const std::string folder = (out / "folder").string();
    expect_refused(
        {
            {"save_take_file", {{"filePath", project + "/take.mp4"}}, "destPath"},
            {"project_export_package", {{"projectId", project}}, "destFile"},
            {"edit_export", {{"projectId", project}, {"height", 720}}, "destPath"},
        },
        {
            {"the database", database},
            {"a new file in the media directory", (media() / "new.mp4").string()},
            {"a FIFO", fifo},
            {"a directory", folder},
            {"a relative path", "out.mp4"},
            {"a NUL character", kNul},
        });
    EXPECT_EQ(files::digest(database), database_digest);
    EXPECT_TRUE(is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(media() / "new.mp4"));
    // The exact listing also rules out a temporary file left beside a refused destination.
    EXPECT_EQ(listing(out.path()), (std::vector<std::string>{"fifo", "folder"}));
}

TEST_F(UntrustedPaths, ExportDirectoriesInsideTheDataDirectoryOrRelativeAreRefused) {
    for (const char* command : {"export_srt", "export_fcpxml", "export_takes"}) {
        for (const std::string& target : {dir.path().string(), (dir / "media").string(), std::string("relative")}) {
            SCOPED_TRACE(std::string(command) + " into " + target);
            // The target has to exist. A missing directory is refused with E_PARAM as well, and
            // the test would then pass without its location being judged.
            fs::create_directories(target);
            EXPECT_EQ(fails(command, {{"episodeId", episode}, {"dir", target}})["code"], "E_PARAM");
        }
    }
    // The relative target was created in the working directory of the test run, outside the
    // fixture's directories, so it is removed here.
    fs::remove_all("relative");
    EXPECT_FALSE(fs::exists(dir / "E01.srt"));
    EXPECT_FALSE(fs::exists(dir / "E01.fcpxml"));
}

TEST_F(UntrustedPaths, SourcesThatAreNoPlainFileOrHoldTheAccountAreRefused) {
    expect_refused(
        {
            {"read_local_image", Json::object(), "path"},
            {"upload_image_cloud", Json::object(), "filePath"},
            {"voice_clone", {{"name", "Ann"}}, "filePath"},
            {"edit_import_media", {{"projectId", project}}, "srcPath"},
            {"project_import_package", Json::object(), "srcFile"},
        },
        {
            {"the database", (dir / "velmora.db").string()},
            {"a FIFO", (out / "fifo").string()},
            {"a device", "/dev/null"},
            {"a directory", (out / "folder").string()},
            {"a relative path", "take.mp4"},
            {"a NUL character", kNul},
        });
    EXPECT_FALSE(fs::exists(media() / project / "upload")) << "nothing was copied";
}

TEST_F(UntrustedPaths, LocalImagesMustBeImagesOfAtMost64MiB) {
    const std::string png = "\x89PNG\r\n\x1a\n-rest"s;
    const struct {
        const char* name;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"PNG", png, true},
        {"JPEG", "\xFF\xD8\xFF\xE0-rest", true},
        {"GIF", "GIF89a-rest", true},
        {"WebP", "RIFF\x10\0\0\0WEBPVP8 "s, true},
        {"RIFF that is no WebP", "RIFF\x10\0\0\0WAVEfmt "s, false},
        {"text", "hello", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name has no extension, so acceptance can depend on the bytes alone.
        const fs::path file = out / "image";
        files::write(file, c.bytes);
        if (c.accepted) EXPECT_TRUE(ok("read_local_image", {{"path", file.string()}}).is_string());
        else EXPECT_EQ(fails("read_local_image", {{"path", file.string()}})["code"], "E_PARAM");
    }
    const fs::path large = out / "large.png";
    files::write(large, png);
    // Makes the file 67,108,865 bytes long, one more than 64 MiB. The PNG signature at its start
    // stays, so the size is the one reason left to refuse it.
    fs::resize_file(large, (uintmax_t{64} << 20) + 1);
    EXPECT_EQ(fails("read_local_image", {{"path", large.string()}})["code"], "E_PARAM");
}

TEST_F(UntrustedPaths, StoredImagesDoNotFollowLinksOutOfTheMediaDirectory) {
    // Starts with a real PNG signature, so a refusal has to come from where the link leads and not
    // from the content.
    files::write(out / "secret.png", "\x89PNG\r\n\x1a\n");
    fs::create_directories(media() / project);
    fs::create_symlink(out / "secret.png", media() / project / "link.png");
    fs::create_symlink(dir / "velmora.db", media() / project / "db.png");
    media_file(project + "/real.png", "inside");
    for (const char* name : {"link.png", "db.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fails("fetch_image_data", {{"url", project + "/" + name}})["code"], "E_PATH");
    }
    // The same command on a regular file in the same directory succeeds, which shows that the
    // refusals above are due to the links. The content comes back as base64.
    EXPECT_EQ(ok("fetch_image_data", {{"url", project + "/real.png"}}), "aW5zaWRl");
}
}  // namespace

}  // namespace velmora
