#pragma once
// The real `velmora serve` run as a user of its own (see own_user.h) allowed a number of
// processes and threads in all, on a data directory of the test's, signed in to as the page is.
// Its calls come each on a fresh connection, as a page's after a reload.
#include "support/child_process.h"
#include "support/serve_sign_in.h"

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmora {

class LimitedServe {
public:
    // How a call ended: its status (0: the connection ended without one) and body.
    struct Answer {
        int status = 0;
        std::string body;
    };

    // Started with `env` ("NAME=value") added to the test's environment.
    LimitedServe(const std::filesystem::path& data_dir, int threads, const std::vector<std::string>& env = {});

    Answer call(const std::string& command, const nlohmann::json& arguments) const;
    // The result of a call that must succeed, as in setting up what a test then checks. Calls
    // that came before it may still hold their threads on a starved machine, so one refused or
    // turned away for want of a thread (which did nothing) is made again until it runs; throws
    // with any other answer.
    nlohmann::json ok(const std::string& command, const nlohmann::json& arguments) const;

    int port() const { return port_; }
    pid_t pid() const { return process_->pid(); }

private:
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
    ServeSignIn page_;
};

}  // namespace velmora
