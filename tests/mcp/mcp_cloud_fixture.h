#pragma once
// velmora-mcp started as the workbench starts it, against a real velmora-devcloud with a newly
// registered account (credits enough for videos), and a client already initialized.
#include "mcp_process.h"
#include "support/devcloud_process.h"
#include "support/mcp_client.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmora::mcp_test {

// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::filesystem::path& path);

class McpCloudTest : public ::testing::Test {
protected:
    McpCloudTest();

    // Registers an account through the service's sign-up route; returns its access token.
    std::string register_account(const std::string& email);
    // (Re)starts the server with a token and extra arguments (and the server's end of a channel
    // for renewed sign-ins), and initializes `client`.
    void start_mcp(const std::string& access_token, std::vector<std::string> extra_args = {}, int sign_in_channel = -1);
    // Journal entries of the service for one method and route, oldest first.
    std::vector<nlohmann::json> requests(const std::string& method, const std::string& route) const;
    // Names of the files in the working directory, sorted (hidden partial files included).
    std::vector<std::string> workdir_files() const;

    test_support::DevcloudProcess cloud;
    TempDir dir;
    std::filesystem::path workdir;  // not there until the server makes it
    std::string token;
    std::unique_ptr<McpProcess> mcp;
    std::unique_ptr<McpClient> client;
};

}  // namespace velmora::mcp_test
