/*
 * Gives each test a running MCP server, a local cloud service for it to call, and ways to steer
 * and watch both. Construction registers an account and funds it, then start_at launches the
 * server process and connects an initialized client to it. Control posts change how the service
 * behaves, and its journal shows what reached it. The waiting helpers look again at the journal or
 * the rule list until kTestLimit has passed. Setup and waiting problems are thrown as
 * std::runtime_error rather than reported as expectations.
 */
#include "mcp_cloud_fixture.h"

#include "support/test_limit.h"

#include <algorithm>
#include <fstream>
#include <httplib.h>
#include <sstream>
#include <thread>

namespace velmora::mcp_test {
namespace {

constexpr int kCredits = 100000;

}  // namespace

// A const at namespace scope is private to its file by default; the extern declaration in the
// header is what lets the tests link to this one.
const std::string kJobLedger = ".velmora-jobs.jsonl";

const std::filesystem::path kSdkCheckDir = std::filesystem::path(VELMORA_SOURCE_DIR) / "tests" / "e2e" / "mcp";

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

::testing::AssertionResult failed_with(const nlohmann::json& result, const std::string& code, const std::string& part) {
    const auto texts = result_texts(result);
    // The code is matched together with its ": ", so a longer code that merely begins the same way
    // does not pass. The empty check must come before texts[0] is read.
    if (result["isError"] != true || texts.empty() || !texts[0].starts_with(code + ": ") ||
        texts[0].find(part) == std::string::npos)
        return ::testing::AssertionFailure()
               << "not a failure " << code << " saying \"" << part << "\": " << result.dump();
    return ::testing::AssertionSuccess();
}

McpCloudTest::McpCloudTest() : workdir(dir / "data" / "mcp-projects") {
    // The order matters: credits can be set only on an account that exists, and the server takes
    // its token from the environment it is started with.
    token = register_account("agent@example.com");
    cloud.post_control("credits", {{"email", "agent@example.com"}, {"set", kCredits}});
    start_mcp(token);
}

std::string McpCloudTest::register_account(const std::string& email) {
    httplib::Client http("127.0.0.1", cloud.port());
    const nlohmann::json body = {{"email", email},
                                 {"password", "correct horse"},
                                 {"nickname", "agent"},
                                 {"device_fingerprint", "mcp-tests"},
                                 {"device_name", "tests"}};
    auto res = http.Post("/api/v1/auth/register", body.dump(), "application/json");
    // The result is false when no response came at all, so it is tested before its status is read.
    if (!res || res->status != 200) throw std::runtime_error("registration failed");
    return nlohmann::json::parse(res->body)["tokens"]["access_token"];
}

void McpCloudTest::start_mcp(const std::string& access_token, std::vector<std::string> extra_args,
                             int sign_in_channel) {
    start_at(cloud.base_url(), access_token, std::move(extra_args), sign_in_channel);
}

void McpCloudTest::start_mcp_at(const std::string& base_url, const std::string& access_token,
                                std::vector<std::string> extra_args) {
    start_at(base_url, access_token, std::move(extra_args), -1);
}

void McpCloudTest::start_at(const std::string& base_url, const std::string& access_token,
                            std::vector<std::string> extra_args, int sign_in_channel) {
    // The old client goes while its server still runs, and the old server has ended before the new
    // one starts, so the two never work in the same directory at once. If the start below throws,
    // both pointers are left null.
    client.reset();
    mcp.reset();
    McpProcess::Config config{access_token, base_url, workdir};
    config.sign_in_channel = sign_in_channel;
    // Extra arguments follow the defaults instead of replacing them, so the server still takes a
    // free port.
    config.args.insert(config.args.end(), extra_args.begin(), extra_args.end());
    mcp = std::make_unique<McpProcess>(config);
    // McpProcess returns from its constructor only once the server has printed its port, so port()
    // is already valid here.
    client = std::make_unique<McpClient>(mcp->port());
    client->initialize();
}

nlohmann::json McpCloudTest::sdk_call_tool(const std::string& tool, const nlohmann::json& arguments,
                                           bool silent) const {
    std::vector<std::string> command = {"node", (kSdkCheckDir / "sdk_call_check.mjs").string(), mcp->url(), tool,
                                        arguments.dump()};
    if (silent) command.push_back("silent");
    const auto run = test_support::run_command(command);
    // The script may print other lines first, so the answer is taken from the last place where its
    // JSON begins. All that follows is parsed as one value, so the script must print its answer
    // last.
    const size_t at = run.output.rfind("{\"isError\"");
    if (run.exit_code != 0 || at == std::string::npos) throw std::runtime_error("the SDK's call failed: " + run.output);
    const auto answer = nlohmann::json::parse(run.output.substr(at));
    nlohmann::json content = nlohmann::json::array();
    // Each plain text is wrapped as a content item, so "hi" becomes {"type":"text","text":"hi"}
    // and result_texts can read this result like any other tool result.
    for (const auto& text : answer["texts"]) content.push_back({{"type", "text"}, {"text", text}});
    return {{"isError", answer["isError"]}, {"content", content}, {"progress", answer["progress"]}};
}

std::string McpCloudTest::new_token(const std::string& email) const {
    return cloud.post_control("users", {{"email", email}, {"tokens", true}})["tokens"]["access_token"];
}

std::string McpCloudTest::posted_job() const {
    const auto deadline = std::chrono::steady_clock::now() + kTestLimit;
    for (;;) {
        // The journal is looked at before the deadline is, so a job already posted is found at
        // once.
        if (const auto posts = requests("POST", "/api/v1/ai/jobs"); !posts.empty()) return posts[0]["response"]["id"];
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("no job was posted");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void McpCloudTest::hold_posts() const {
    // Rules name the path without the "/api" prefix that journal routes carry, as posted_job
    // shows.
    cloud.post_control("inject", {{"method", "POST"}, {"path", "/v1/ai/jobs"}, {"hold", true}});
}

void McpCloudTest::held_post() const {
    // The rule is used up once the post reached it.
    const auto deadline = std::chrono::steady_clock::now() + kTestLimit;
    // This waits for the whole rule list to empty, so any other unused rule would keep it waiting
    // until it throws.
    while (!cloud.get_control("inject")["rules"].empty()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("no job post reached the service");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<nlohmann::json> McpCloudTest::requests(const std::string& method, const std::string& route) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : cloud.journal())
        if (e["method"] == method && e["route"] == route) out.push_back(e);
    return out;
}

std::vector<std::string> McpCloudTest::workdir_files() const {
    std::vector<std::string> names;
    // Iterating a missing directory would throw; before the server has made it, the answer is an
    // empty list.
    if (!std::filesystem::exists(workdir)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(workdir))
        if (entry.path().filename() != kJobLedger) names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace velmora::mcp_test
