#include "mcp_cloud_fixture.h"

#include <algorithm>
#include <fstream>
#include <httplib.h>
#include <sstream>

namespace velmora::mcp_test {
namespace {

constexpr int kCredits = 100000;

}  // namespace

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

McpCloudTest::McpCloudTest() : workdir(dir / "data" / "mcp-projects") {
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
    if (!res || res->status != 200) throw std::runtime_error("registration failed");
    return nlohmann::json::parse(res->body)["tokens"]["access_token"];
}

void McpCloudTest::start_mcp(const std::string& access_token, std::vector<std::string> extra_args,
                             int sign_in_channel) {
    client.reset();
    mcp.reset();
    McpProcess::Config config{access_token, cloud.base_url(), workdir};
    config.sign_in_channel = sign_in_channel;
    config.args.insert(config.args.end(), extra_args.begin(), extra_args.end());
    mcp = std::make_unique<McpProcess>(config);
    client = std::make_unique<McpClient>(mcp->port());
    client->initialize();
}

std::vector<nlohmann::json> McpCloudTest::requests(const std::string& method, const std::string& route) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : cloud.journal())
        if (e["method"] == method && e["route"] == route) out.push_back(e);
    return out;
}

std::vector<std::string> McpCloudTest::workdir_files() const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(workdir)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(workdir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace velmora::mcp_test
