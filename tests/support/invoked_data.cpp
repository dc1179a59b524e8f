/*
 * Runs the real binary through `env`, so the data directory setting reaches only that child. The
 * constructor stores the server URL before registering, as each command is a new process.
 */
#include "support/invoked_data.h"

#include <gtest/gtest.h>

namespace velmora {

InvokedData::InvokedData(const test_support::DevcloudProcess& cloud, const std::string& email) {
    invoke("settings_set", {{"key", "server_base_url"}, {"value", cloud.base_url()}});
    invoke("auth_register", {{"email", email}, {"password", "secret-pass-1"}});
}

test_support::CommandResult InvokedData::run(const std::string& command, const Json& args) const {
    return test_support::run_command({"env", env, VELMORA_BIN, "invoke", command, args.dump()});
}

Json InvokedData::invoke(const std::string& command, const Json& args) const {
    const auto r = run(command, args);
    // This check does not end the test, so the caller continues with null.
    EXPECT_EQ(r.exit_code, 0) << command << ": " << r.output;
    return r.exit_code == 0 ? Json::parse(r.output) : Json();
}

}  // namespace velmora
