#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace devcloud {

struct Options {
    int port = 52380;  // 0 = ephemeral
    std::filesystem::path data_dir;
    std::string prefix = "/api";  // normalised: "" or "/segment[/segment...]", no trailing "/"
    bool test_controls = false;
    int64_t signup_credits = 100;
    int auto_pay_polls = 0;
    std::filesystem::path releases_dir;  // non-empty: also serve the application's update endpoint  // >0: a pending
                                         // order turns paid on its N-th GET (offline runs)
};

// Throws std::invalid_argument with a usage text on bad input.
Options parse_options(int argc, char** argv);

std::string usage_text();

}  // namespace devcloud
