/*
 * Turns the command line into an Options value. Flags are read from left to right, so a repeated
 * one overwrites the earlier value. Problems are reported by throwing std::invalid_argument, where
 * an empty message stands for a help request.
 */
#include "options.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace devcloud {
namespace {

// Tries XDG_DATA_HOME, then HOME, then the current directory. A variable that is set but empty
// counts as unset.
std::filesystem::path default_data_dir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "velmora-devcloud";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "velmora-devcloud";
    return std::filesystem::current_path() / "velmora-devcloud";
}

std::string normalise_prefix(std::string p) {
    while (!p.empty() && p.back() == '/') p.pop_back();
    // Runs after trailing slashes are gone, so "api/" becomes "/api" and "/" becomes the empty
    // prefix.
    if (!p.empty() && p.front() != '/') p.insert(p.begin(), '/');
    for (char c : p)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '-' || c == '_' || c == '.'))
            throw std::invalid_argument("--prefix may hold only letters, digits, '/', '-', '_' and '.'");
    // Everything starting with "/__dev" is refused, but "/files" and "/media" only as exact
    // matches.
    if (p.starts_with("/__dev") || p == "/files" || p == "/media")
        throw std::invalid_argument("--prefix collides with a reserved path");
    return p;
}

int64_t parse_int(const std::string& flag, const std::string& text, int64_t lo, int64_t hi) {
    size_t used = 0;
    int64_t v = 0;
    try {
        v = std::stoll(text, &used);
    } catch (const std::exception&) { used = 0; }
    // The whole text must be consumed, so "80x" is refused. A failed conversion sets `used` to 0
    // and ends here as well.
    if (used != text.size() || text.empty() || v < lo || v > hi)
        throw std::invalid_argument(flag + " needs an integer from " + std::to_string(lo) + " to " +
                                    std::to_string(hi));
    return v;
}

}  // namespace

std::string usage_text() {
    return "usage: velmora-devcloud [--port N] [--data DIR] [--prefix /api] [--test-controls]\n"
           "                        [--signup-credits N] [--auto-pay-polls N] [--releases DIR]\n";
}

Options parse_options(int argc, char** argv) {
    Options o;
    bool data_given = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Advances the loop index, so the value is not read again as a flag. Call it once per
        // flag.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--port") {
            o.port = static_cast<int>(parse_int(arg, value(), 0, 65535));
        } else if (arg == "--data") {
            o.data_dir = value();
            if (o.data_dir.empty()) throw std::invalid_argument("--data needs a directory");
            data_given = true;
        } else if (arg == "--prefix") {
            o.prefix = normalise_prefix(value());
        } else if (arg == "--test-controls") {
            o.test_controls = true;
        } else if (arg == "--signup-credits") {
            o.signup_credits = parse_int(arg, value(), 0, 1'000'000'000);
        } else if (arg == "--auto-pay-polls") {
            o.auto_pay_polls = static_cast<int>(parse_int(arg, value(), 0, 1000));
        } else if (arg == "--releases") {
            o.releases_dir = value();
        } else if (arg == "--help" || arg == "-h") {
            // main recognises the empty message and prints only the usage.
            throw std::invalid_argument("");
        } else {
            throw std::invalid_argument("unknown argument " + arg);
        }
    }
    // The environment is consulted only when --data is missing.
    if (!data_given) o.data_dir = default_data_dir();
    // Fixes a relative path to the directory the program was started in.
    o.data_dir = std::filesystem::absolute(o.data_dir);
    return o;
}

}  // namespace devcloud
