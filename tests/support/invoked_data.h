#pragma once
#include "core/json.h"
#include "support/devcloud_process.h"
#include "support/temp_dir.h"

#include <string>

namespace velmora {

// A data directory of its own, driven as a script drives it: each command runs in a `velmora
// invoke` process of its own.
struct InvokedData {
    TempDir dir;
    std::string env = "VELMORA_DATA_DIR=" + dir.path().string();

    InvokedData() = default;
    // Signed in to the stand-in `cloud` as a new account `email`.
    InvokedData(const test_support::DevcloudProcess& cloud, const std::string& email);

    // The command's run as the process ended.
    test_support::CommandResult run(const std::string& command, const Json& args) const;
    // The command's answer; a refusal fails the test (naming the command) and answers null.
    Json invoke(const std::string& command, const Json& args) const;
};

}  // namespace velmora
