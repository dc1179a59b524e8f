/*
 * Runs the whole update path against a real HTTP server on loopback: ask for an offer, download
 * the package, verify it and replace the application directory. publish() fills the releases
 * directory that the update route serves, while the scripted route returns a status and body set
 * by the test and records what was asked. Failure tests also check that the old application is
 * still in place. The last test takes the same path through the shell commands.
 */
#include "shell/updater/updater.h"

#include "release_kit.h"
#include "shell/facilities/shell.h"
#include "shell/updater/install.h"
#include "startup.h"
#include "support/temp_dir.h"
#include "update_route.h"

#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace velmora {

namespace fs = std::filesystem;
using updater::UpdateError;

namespace {
// An installed application directory: the executable and the release marker.
void install_app(const fs::path& dir, const std::string& version, const std::string& content) {
    fs::create_directories(dir);
    std::ofstream(dir / "velmora") << "#!/bin/sh\necho " << content << "\n";
    fs::permissions(dir / "velmora", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    std::ofstream(dir / updater::kReleaseMarker) << R"({"name":"velmora","version":")" << version << R"("})";
    // The file is named after the content, so old.txt and new.txt show whether a directory was
    // replaced or merged.
    std::ofstream(dir / (content + ".txt")) << content;
}

std::string text_of(const fs::path& file) { return release_kit::read_file(file); }

// The update server on loopback: the stand-in's update route over the releases directory,
// and one route whose answer a test sets.
class Updates : public ::testing::Test {
protected:
    Updates() {
        devcloud::add_update_routes(server, releases.string());
        // The handler runs on the server thread and records the request before its answer goes
        // out, so a test reads these fields after check() returns.
        server.Get(R"(/scripted/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            asked_path = req.path;
            asked_agent = req.get_header_value("User-Agent");
            res.status = scripted_status;
            res.set_content(scripted_body, "application/json");
        });
        // Binding comes before the thread starts, so the port is known by the time config() builds
        // the endpoint.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        install_app(app, "1.0.5", "old");
    }
    ~Updates() override {
        // stop() makes the listening call return; without it join() would wait forever. The thread
        // must end before the members its handlers use are destroyed.
        server.stop();
        thread.join();
    }

    updater::Config config(const std::string& route = "api/update/velmora") const {
        updater::Config c;
        // The placeholders stay in the text for the updater to fill in.
        c.endpoint =
            "http://127.0.0.1:" + std::to_string(port) + "/" + route + "/{{target}}/{{arch}}/{{current_version}}";
        c.public_key = key.public_base64();
        c.current_version = "1.0.5";
        c.app_dir = app;
        return c;
    }
    // A signed release of version 1.0.6 made by scripts/make-release.
    void publish(const release_kit::KeyPair& signer, const std::string& notes = "") {
        install_app(dir / "build-1.0.6", "unused", "new");
        release_kit::make_release("1.0.6", dir / "build-1.0.6", signer, releases, notes);
    }
    // Has to match the name make-release gives the package, for example
    // velmora-1.0.6-linux-x86_64.tar.gz.
    fs::path package() const { return releases / ("velmora-1.0.6-linux-" + updater::machine_arch() + ".tar.gz"); }
    // Everything beside the application directory (a failed install leaves nothing there).
    std::vector<std::string> beside_app() const {
        std::vector<std::string> names;
        // The application has a parent directory of its own, away from keys and releases, so a
        // clean result is exactly {"velmora"}.
        for (const auto& e : fs::directory_iterator(app.parent_path())) names.push_back(e.path().filename().string());
        return names;
    }
    std::string install_failure(updater::Updater& u) {
        try {
            // Callers do not run check() first, so install() has to find the offer by itself. The
            // empty argument means no progress callback.
            u.install({});
            return "";
        } catch (const UpdateError& e) { return e.what(); }
    }

    // The paths and the key pair depend on dir, so it is declared first; it is also destroyed
    // last.
    TempDir dir;
    fs::path releases = dir / "releases";
    fs::path app = dir / "opt" / "velmora";
    release_kit::KeyPair key = release_kit::make_key_pair(dir.path(), "release");
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::string asked_path, asked_agent, scripted_body;
    // With 204 as the default, the scripted route says "no update" until a test changes it.
    int scripted_status = 204;
};
TEST_F(Updates, AsksTheEndpointForThisPlatformAndVersion) {
    updater::Updater u(config("scripted"));
    EXPECT_FALSE(u.check());
    EXPECT_EQ(asked_path, "/scripted/linux/" + updater::machine_arch() + "/1.0.5");
    // rfind with position 0 is a prefix test: the agent must begin with this text but may continue
    // after it.
    EXPECT_EQ(asked_agent.rfind("velmora-updater/1.0.5", 0), 0u) << asked_agent;

    scripted_status = 404;
    EXPECT_THROW(u.check(), UpdateError);

    server.stop();
    thread.join();
    // The destructor joins again, and joining an already joined thread throws, so an empty thread
    // takes its place.
    thread = std::thread([] {});
    try {
        u.check();
        FAIL() << "an unreachable server was no failure";
    } catch (const UpdateError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("error sending request: ", 0), 0u) << e.what();
    }
}

TEST_F(Updates, InstallsASignedReleaseInPlaceOfTheApplication) {
    updater::Updater u(config());
    EXPECT_FALSE(u.check());  // nothing published yet: 204

    publish(key, "修复与改进");
    const auto offer = u.check();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, "1.0.6");
    EXPECT_EQ(offer->notes, "修复与改进");
    // The date is set when the release is made, so its presence is checked and not its value.
    EXPECT_TRUE(offer->date);

    uint64_t last_downloaded = 0, last_total = 0;
    u.install([&](uint64_t downloaded, uint64_t total) {
        // Progress counts total bytes so far, not the size of each chunk, so it must not go down.
        // The last call has to report the full package size.
        EXPECT_GE(downloaded, last_downloaded);
        last_downloaded = downloaded;
        last_total = total;
    });
    EXPECT_EQ(last_downloaded, fs::file_size(package()));
    EXPECT_EQ(last_total, fs::file_size(package()));
    EXPECT_EQ(text_of(app / "velmora"), "#!/bin/sh\necho new\n");
    EXPECT_TRUE(fs::exists(app / "new.txt"));
    EXPECT_FALSE(fs::exists(app / "old.txt"));  // the whole directory was replaced
    EXPECT_NE(text_of(app / updater::kReleaseMarker).find("\"version\":\"1.0.6\""), std::string::npos);
    EXPECT_EQ(beside_app(), std::vector<std::string>{"velmora"});  // no staging left behind
}

TEST_F(Updates, NothingIsUnpackedWithoutAValidSignature) {
    const auto stranger = release_kit::make_key_pair(dir.path(), "stranger");
    // The package is intact and properly signed, but by a key other than the one in config(), so
    // the refusal is about the key.
    publish(stranger);
    updater::Updater u(config());
    EXPECT_NE(install_failure(u).find("signature error: the update was signed with key"), std::string::npos);
    EXPECT_EQ(text_of(app / "velmora"), "#!/bin/sh\necho old\n");
    EXPECT_EQ(beside_app(), std::vector<std::string>{"velmora"});

    publish(key);
    // One byte is overwritten after signing, without truncating the package. The key now matches,
    // so the content check is what must fail.
    std::fstream(package(), std::ios::in | std::ios::out | std::ios::binary).seekp(40).put('\x7f');
    updater::Updater again(config());
    EXPECT_EQ(install_failure(again), "signature error: the downloaded update does not match its signature");
    EXPECT_EQ(text_of(app / "velmora"), "#!/bin/sh\necho old\n");
    EXPECT_EQ(beside_app(), std::vector<std::string>{"velmora"});
}

TEST_F(Updates, RefusesWhatItMustNotReplace) {
    publish(key);
    // The package must hold the version the server offered.
    const fs::path document = releases / ("linux-" + updater::machine_arch() + ".json");
    std::string doc = text_of(document);
    // Searching with the quotes finds the version value and not the 1.0.6 inside a package name;
    // both strings are 7 characters long. The package and its signature are untouched, so the
    // refusal must come from comparing the offered version with what was unpacked.
    doc.replace(doc.find("\"1.0.6\""), 7, "\"1.0.7\"");
    std::ofstream(document) << doc;
    updater::Updater u(config());
    EXPECT_EQ(install_failure(u), "the update package does not hold version 1.0.7");
    EXPECT_EQ(text_of(app / "velmora"), "#!/bin/sh\necho old\n");

    // A directory that no release installed (a build tree) never replaces itself.
    fs::remove(app / updater::kReleaseMarker);
    // The document still offers 1.0.7 for a 1.0.6 package, so this message also shows that the
    // marker is checked before the package's version.
    updater::Updater build_tree(config());
    EXPECT_NE(install_failure(build_tree).find("was not installed from a release package"), std::string::npos);

    // A build without a key takes no updates at all: it quietly sees none, without asking.
    auto keyless = config("scripted/velmora");
    keyless.public_key.clear();
    updater::Updater no_key(keyless);
    EXPECT_EQ(no_key.check(), std::nullopt);
    EXPECT_EQ(install_failure(no_key), "there is no update to install");
    EXPECT_EQ(asked_path, "");
}

// The page's road: "update_check" answers {version, notes, date}, "update_install" reports
// its download as "update_progress" events.
TEST_F(Updates, ThroughTheShellFacilities) {
    publish(key, "更快的导出");
    const States states = startup::setup(dir / "data");
    std::vector<Json> progress;
    // Attached before the install runs, so the final progress event cannot be missed.
    states.handle->events->attach([&](const std::string& name, const Json& payload) {
        if (name == "update_progress") progress.push_back(payload);
    });
    facilities::Shell shell(states, config(), nullptr, nullptr);

    const Outcome offer = shell.run("update_check", Json::object());
    ASSERT_EQ(offer.kind, Outcome::Kind::Resolved) << offer.body;
    const Json body = Json::parse(offer.body);
    EXPECT_EQ(body["version"], "1.0.6");
    EXPECT_EQ(body["notes"], "更快的导出");
    EXPECT_TRUE(body["date"].is_string());

    const Outcome installed = shell.run("update_install", Json::object());
    ASSERT_EQ(installed.kind, Outcome::Kind::Resolved) << installed.body;
    // Success carries no value, so the body is the JSON text null.
    EXPECT_EQ(installed.body, "null");
    ASSERT_FALSE(progress.empty());
    const auto size = fs::file_size(package());
    // The last event must show a finished download, with both numbers equal to the package size.
    EXPECT_EQ(progress.back(), (Json{{"downloaded", size}, {"total", size}}));
    EXPECT_EQ(text_of(app / "velmora"), "#!/bin/sh\necho new\n");

    // Installed and running 1.0.5 still, the server offers nothing newer than 1.0.6 to 1.0.6.
    auto updated = config();
    // The running version comes from the configuration, not from the marker on disk, so a restart
    // into the new version is imitated with a changed config and a second Shell.
    updated.current_version = "1.0.6";
    facilities::Shell after(states, updated, nullptr, nullptr);
    EXPECT_EQ(after.run("update_check", Json::object()).body, "null");
}

}  // namespace

}  // namespace velmora
