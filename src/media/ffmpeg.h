#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Running the ffmpeg executable (and other helper programs) as an argument vector, never
// through a shell: standard input is /dev/null, the environment is inherited (with the
// variables a caller sets), and the program is killed when the thread that started it ends,
// with the process or alone.
namespace velmora::ffmpeg {

// The program could not be started; what() is the system's text.
struct StartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The ffmpeg executable beside `velmora`, else on PATH; "E_FFMPEG" "ffmpeg sidecar 未就绪: …"
// when there is none.
std::filesystem::path prepare();

struct Collected {
    std::optional<int> exit_code;  // none when the process ended by a signal
    std::string out, err;          // every line followed by "\n"
};

// Runs the program to its end, collecting both output streams.
Collected run_to_end(const std::filesystem::path& program, const std::vector<std::string>& args);

// Receives each output line (without its "\n") as it arrives, in order.
struct LineHandlers {
    std::function<void(std::string_view)> out;
    std::function<void(std::string_view)> err;
};

// The program was killed because the `stop` given to `follow` said so.
struct Stopped : std::runtime_error {
    Stopped() : std::runtime_error("stopped") {}
};

// How a program ended: its exit code, or the signal that ended it (then no code).
struct Exit {
    std::optional<int> code;
    int signal = 0;
};

// Runs the program, following its output line by line, to its end, with the "NAME=value"
// entries of `environment` set for it. A handler that throws kills the process before the
// error passes on. `stop`, when given, is asked a few times a second whatever the program
// prints: true kills it, and `Stopped` is thrown once it has been reaped.
Exit follow(const std::filesystem::path& program, const std::vector<std::string>& args, const LineHandlers& handlers,
            const std::vector<std::string>& environment = {}, const std::function<bool()>& stop = {});

}  // namespace velmora::ffmpeg
