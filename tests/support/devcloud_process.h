#pragma once
// Starts velmora-devcloud (the loopback stand-in of the cloud API) for one test or fixture, on an
// ephemeral port with its test controls and a fresh data directory, and stops it when destroyed.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmora::test_support {

struct CommandResult {
    int exit_code = -1;  // -1: not started or killed by a signal
    std::string output;  // standard output and standard error together
};

// Runs a program found on PATH with an argument vector (no shell) and collects its output.
CommandResult run_command(const std::vector<std::string>& argv);

class DevcloudProcess {
public:
    struct Config {
        bool test_controls = true;
        std::vector<std::string> extra_args;
    };

    DevcloudProcess();
    explicit DevcloudProcess(Config config);
    ~DevcloudProcess();
    DevcloudProcess(const DevcloudProcess&) = delete;
    DevcloudProcess& operator=(const DevcloudProcess&) = delete;

    int port() const { return port_; }
    std::string origin() const;    // "http://127.0.0.1:<port>"
    std::string base_url() const;  // origin() + "/api": the value for the "server_base_url" setting
    const std::filesystem::path& data_dir() const { return data_dir_; }

    // Control routes ("reset" and "/__dev/reset" name the same route). Throw std::runtime_error
    // unless the answer is 2xx; return the parsed JSON answer.
    nlohmann::json post_control(const std::string& path, const nlohmann::json& body = nlohmann::json::object()) const;
    nlohmann::json get_control(const std::string& path) const;
    // The request journal's entries, oldest first.
    nlohmann::json journal() const;

    // Stops the process and starts it again on the same data directory and port.
    void restart();
    void stop();

private:
    void start(int port);
    std::string control_path(const std::string& path) const;

    Config config_;
    std::filesystem::path data_dir_;
    pid_t pid_ = -1;
    int stdout_fd_ = -1;
    int port_ = 0;
};

}  // namespace velmora::test_support
