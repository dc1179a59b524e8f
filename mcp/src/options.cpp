/*
 * Turns the command line into an Options value, or throws std::invalid_argument with a message
 * that names the flag at fault. One pass goes over the arguments; a flag's value comes from behind
 * its "=" or from the next argument, and parse_number holds it to its range. A repeated flag
 * overwrites the earlier value, and whether --http was given is judged only after the loop, so the
 * flags may come in any order.
 */
#include "options.h"

#include <stdexcept>
#include <string_view>

namespace mcp {
namespace {

long parse_number(const std::string& flag, const std::string& text, long lo, long hi) {
    size_t used = 0;
    long v = 0;
    try {
        // stol stops at the first character it cannot use, so "80x" sets used to 2, short of the 3
        // characters, and is refused below.
        v = std::stol(text, &used);
    } catch (const std::exception&) { used = 0; }
    // The empty test is needed because a failed parse leaves used at 0, which equals the size of
    // an empty text.
    if (text.empty() || used != text.size() || v < lo || v > hi)
        throw std::invalid_argument(flag + " needs a whole number from " + std::to_string(lo) + " to " +
                                    std::to_string(hi));
    return v;
}

}  // namespace

std::string usage_text() {
    return "usage: velmora-mcp --http [--port N] [--job-timeout SECONDS] [--foreign-answer-limit SECONDS]\n"
           "Serves the Model Context Protocol over streamable HTTP at http://127.0.0.1:N/\n"
           "(default port 52333; 0 takes a free port). A generation call follows its job for\n"
           "--job-timeout seconds (default 600), and ends keeping the job once its polls met\n"
           "nothing but refusals not in the service's own words (a proxy answering in its place)\n"
           "for --foreign-answer-limit seconds (default 600). Environment: VELMORA_BASE_URL,\n"
           "VELMORA_TOKEN, VELMORA_WORKDIR; VELMORA_TOKEN_UPDATES=stdin when standard input\n"
           "is the workbench's channel for renewed sign-ins.\n";
}

Options parse_options(int argc, char** argv) {
    Options o;
    bool http = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inline_value = false;
        if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            inline_value = true;
        }
        // Moves i past a separate value, so a branch may call it only once.
        auto next_value = [&]() -> std::string {
            if (inline_value) return value;
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--http" && !inline_value) {
            http = true;
        } else if (arg == "--port") {
            o.port = static_cast<int>(parse_number(arg, next_value(), 0, 65535));
        } else if (arg == "--job-timeout") {
            o.job_bounds.time_limit = std::chrono::seconds(parse_number(arg, next_value(), 1, 24 * 3600));
        } else if (arg == "--foreign-answer-limit") {
            o.job_bounds.foreign_answer_limit = std::chrono::seconds(parse_number(arg, next_value(), 1, 24 * 3600));
        } else if ((arg == "--help" || arg == "-h") && !inline_value) {
            o.help = true;
        } else if (arg == "--version" && !inline_value) {
            o.version = true;
        } else {
            // Quotes argv[i] because arg has lost its inline value by now: "--help=x" is reported
            // whole.
            throw std::invalid_argument("unknown argument " + std::string(argv[i]));
        }
    }
    if (!http && !o.help && !o.version)
        throw std::invalid_argument("--http is required: streamable HTTP is the only transport");
    return o;
}

}  // namespace mcp
