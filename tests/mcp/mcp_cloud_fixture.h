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

// The name of the server's ledger of the jobs it posted, in the working directory.
extern const std::string kJobLedger;

// Where the checks that drive the public TypeScript SDK live (their packages installed by setup).
extern const std::filesystem::path kSdkCheckDir;

// Whether a tool result is an error of `code` whose message holds `part`.
::testing::AssertionResult failed_with(const nlohmann::json& result, const std::string& code, const std::string& part);

class McpCloudTest : public ::testing::Test {
protected:
    McpCloudTest();

    // Registers an account through the service's sign-up route; returns its access token.
    std::string register_account(const std::string& email);
    // (Re)starts the server with a token and extra arguments (and the server's end of a channel
    // for renewed sign-ins), and initializes `client`.
    void start_mcp(const std::string& access_token, std::vector<std::string> extra_args = {}, int sign_in_channel = -1);
    // (Re)starts the server against another address of the service (or another service), with the
    // same working directory, and initializes `client`.
    void start_mcp_at(const std::string& base_url, const std::string& access_token,
                      std::vector<std::string> extra_args = {});
    // tools/call through the public TypeScript SDK, an outside agent's client, in a session of its
    // own: the result as McpClient::call_tool gives it, plus "progress", the progress messages.
    // A `silent` call asks for no progress, as many agents' clients do.
    nlohmann::json sdk_call_tool(const std::string& tool, const nlohmann::json& arguments, bool silent = false) const;
    // A new access token of an account, as a renewal or a new sign-in gives one.
    std::string new_token(const std::string& email) const;
    // The id of the first job posted, once one was (throws when none was within the test's limit).
    std::string posted_job() const;
    // Makes the service hold the next job post until "release"; held_post() waits until it came.
    void hold_posts() const;
    void held_post() const;
    // Journal entries of the service for one method and route, oldest first.
    std::vector<nlohmann::json> requests(const std::string& method, const std::string& route) const;
    // Names of the files in the working directory, sorted (hidden partial files included; the
    // server's ledger of the jobs it posted left out).
    std::vector<std::string> workdir_files() const;

    test_support::DevcloudProcess cloud;
    TempDir dir;
    std::filesystem::path workdir;  // not there until the server makes it
    std::string token;
    std::unique_ptr<McpProcess> mcp;
    std::unique_ptr<McpClient> client;

private:
    void start_at(const std::string& base_url, const std::string& access_token, std::vector<std::string> extra_args,
                  int sign_in_channel);
};

}  // namespace velmora::mcp_test
