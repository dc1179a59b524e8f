// Start-up maps only what the first answer needs: libcurl (with its TLS, Kerberos and LDAP
// libraries), libsecret (with libgcrypt) and libzip come from modules loaded on the first
// HTTP request, the first use of the keyring and the first package; a module that cannot be
// loaded is a clear error.
#include "core/program_files.h"

#include "core/json.h"
#include "support/child_process.h"
#include "support/devcloud_process.h"
#include "support/serve_sign_in.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sstream>

namespace velmora {

namespace {
std::string mapped_files(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool maps(const std::string& mapped, const std::string& library) {
    return mapped.find("/" + library) != std::string::npos;
}

const char* const kLoadedOnDemand[] = {"velmora-http.so", "libcurl.so", "velmora-zip.so", "libzip.so"};
// The keyring's library starts threads whose refusal ends the process: serving reads the tokens
// before it takes a connection, so those threads run before any command can starve them.
const char* const kLoadedBeforeServing[] = {"velmora-keyring.so", "libsecret-1.so"};
}  // namespace

TEST(LazyModules, ServeAnswersBeforeLoadingThemAndLoadsThemOnFirstUse) {
    test_support::DevcloudProcess cloud;
    TempDir data;
    const std::string env = "VELMORA_DATA_DIR=" + data.path().string();
    const auto set = test_support::run_command({"env", env, VELMORA_BIN, "invoke", "settings_set",
                                                Json{{"key", "server_base_url"}, {"value", cloud.base_url()}}.dump()});
    ASSERT_EQ(set.exit_code, 0) << set.output;

    ChildProcess serving({VELMORA_BIN, "serve", "--port", "0"}, {env});
    const std::string url = serving.first_line();
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    httplib::Client client("127.0.0.1", std::stoi(url.substr(17)));
    const httplib::Headers headers = serve_sign_in(client, url.substr(url.find("/?token="))).command_headers();
    auto call = [&](const std::string& command, const Json& args) {
        auto answer = client.Post("/ipc/" + command, headers, args.dump(), "application/json");
        EXPECT_TRUE(answer && answer->status == 200) << command << ": " << (answer ? answer->body : "no answer");
        return answer && answer->status == 200 ? Json::parse(answer->body) : Json();
    };

    call("project_list", Json::object());
    const std::string before = mapped_files(serving.pid());
    ASSERT_FALSE(before.empty());
    for (const char* library : kLoadedOnDemand) EXPECT_FALSE(maps(before, library)) << library << " mapped at start";
    for (const char* library : kLoadedBeforeServing)
        EXPECT_TRUE(maps(before, library)) << library << " not loaded at start";

    // The settings tell whether an account is logged in, from the tokens read at start.
    call("settings_get", Json::object());
    EXPECT_FALSE(maps(mapped_files(serving.pid()), "libcurl.so"));
    const Json project = call("project_create", {{"input", {{"title", "Film"}}}});

    // Registering asks the cloud over HTTP and stores the tokens in the keyring; then a package.
    call("auth_register", {{"email", "ann@example.com"}, {"password", "secret-pass-1"}});
    TempDir out;
    const std::string package = (out / "film.zip").string();
    call("project_export_package", {{"projectId", project.value("id", "")}, {"destFile", package}});
    EXPECT_TRUE(std::filesystem::exists(package));
    const std::string after = mapped_files(serving.pid());
    for (const char* library : kLoadedOnDemand) EXPECT_TRUE(maps(after, library)) << library << " not loaded on use";
}

TEST(LazyModules, AModuleThatCannotBeLoadedIsAClearError) {
    struct Case {
        const char* file;
        const char* symbol;
        const char* named;  // what the error must mention
    } cases[] = {
        {"velmora-absent.so", "velmora_absent", "velmora-absent.so"},
        {"velmora-http.so", "velmora_no_such_entry", "velmora_no_such_entry"},
    };
    for (const auto& c : cases) {
        try {
            program_files::module_entry(c.file, c.symbol);
            ADD_FAILURE() << c.file << " loaded";
        } catch (const std::runtime_error& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(c.file), std::string::npos) << text;
            EXPECT_NE(text.find(c.named), std::string::npos) << text;
        }
    }
    EXPECT_NE(program_files::module_entry("velmora-http.so", "velmora_curl_api"), nullptr);
    // The feature that needs a missing module fails with its own error code.
    try {
        program_files::module_table<int>("velmora-absent.so", "velmora_absent", "E_IO");
        ADD_FAILURE() << "a missing module's table was handed out";
    } catch (const AppError& e) {
        EXPECT_STREQ(e.code(), "E_IO");
        EXPECT_NE(e.detail().find("velmora-absent.so"), std::string::npos) << e.detail();
    }
}

}  // namespace velmora
