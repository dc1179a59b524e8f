#include "cli.h"

#include "app/arguments_body.h"
#include "app/dispatcher.h"
#include "command_table.h"
#include "core/runtime.h"
#include "queue/task_queue.h"
#include "shell/loopback_port.h"
#include "shell/serve_server.h"
#include "startup.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

namespace velmora::cli {

Started start(const startup::Options& options) {
    Started s;
    s.data_dir = startup::resolve_data_dir();
    std::filesystem::create_directories(s.data_dir);
    s.lock = std::make_unique<startup::DataDirLock>(s.data_dir);
    s.states = startup::setup(s.data_dir, options);
    return s;
}

namespace {
// How long work still running at exit (a telemetry post, a command a transport gave up on) may
// take to end before the process leaves without it.
constexpr auto kExitGrace = std::chrono::seconds(2);

// Every mode ends here, while the shared states still exist: the exit hook, then the runtime's
// workers are joined. One that outlasts the grace is dropped by ending the process at once,
// without the exit handlers that would tear down statics (the program's path, the TLS library)
// under it. Returns `code`.
int finish_mode(const Started& started, int code) {
    startup::on_exit(started.states);
    if (Runtime::shared().finish_within(kExitGrace)) return code;
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(code);
}

// The window's session: the exit hook runs before the data directory's lock is released.
class StartedSession final : public Session {
public:
    StartedSession() : started_(start({})), dispatcher_(started_.states, all_commands()) {}
    ~StartedSession() override { finish_mode(started_, 0); }
    const std::filesystem::path& data_dir() const override { return started_.data_dir; }
    const Dispatcher& dispatcher() const override { return dispatcher_; }

private:
    Started started_;
    Dispatcher dispatcher_;
};

std::unique_ptr<Session> start_session() { return std::make_unique<StartedSession>(); }

// SIGINT and SIGTERM only write a byte here (all a signal handler may safely do); a thread
// of the server's reads it and stops the server.
int stop_pipe[2] = {-1, -1};

void stop_on_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(stop_pipe[1], &byte, 1);
}

// A browser keeps the sign-in, the chosen language and the remembered e-mail per origin, so
// serving takes the same port at every start unless told otherwise ("--port 0": any free one).
constexpr int default_serve_port = 52381;

int serve(int port) {
    // Checked before the data directory is opened, so a refused start resumes no task.
    if (port != 0 && !loopback_port_free(port)) {
        std::cerr << "velmora: cannot listen on 127.0.0.1:" << port << ": the port is taken\n";
        return 1;
    }
    Started s = start({.open_token_store = true});
    Dispatcher dispatcher(s.states, all_commands());
    ServeServer server(dispatcher, make_session_token());
    if (server.bind(port) < 0) {
        std::cerr << "velmora: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    // Ready to stop cleanly before anyone can learn the address and ask it to.
    if (::pipe2(stop_pipe, O_CLOEXEC) != 0) {
        std::cerr << "velmora: cannot set up the stop signal\n";
        return 1;
    }
    std::atomic<bool> listened{false};
    std::thread stopper([&] {
        char byte;
        while (::read(stop_pipe[0], &byte, 1) < 0 && errno == EINTR) {}
        // A render is a command that runs until its ffmpeg ends, and the server stops only once
        // every command has answered: renders are stopped first, so that their ffmpeg and
        // hidden files go with them rather than outlive the grace below.
        server.stop();
        startup::stop_renders();
        // The server ignores a stop that comes before it listens (a signal right after the
        // address is printed), so it is asked again until it has stopped. A command still
        // running (a long cloud call) is abandoned after a short grace: stored state is whole
        // at every step, and the queue takes its tasks up again at the next start.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!listened) {
            server.stop();
            if (std::chrono::steady_clock::now() > deadline) {
                startup::stop_companions(s.states);
                std::_Exit(0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    std::signal(SIGINT, stop_on_signal);
    std::signal(SIGTERM, stop_on_signal);
    std::cout << server.url() << std::endl;
    server.listen();
    listened = true;
    stop_on_signal(0);  // lets the stopper end when no signal came
    stopper.join();
    return finish_mode(s, 0);
}

int invoke(const std::string& name, const std::string& json_text) {
    ArgumentsBody body = read_arguments_body(json_text);
    if (!body.arguments) {
        std::cerr << "velmora: " << body.rejection << "\n";
        return 2;
    }
    const Json arguments = std::move(*body.arguments);
    Started s = start({.resume_tasks = false});
    Dispatcher dispatcher(s.states, all_commands());
    Outcome outcome = dispatcher.run(name, arguments);
    s.states.queue->drain();  // a generation the command started finishes before the process ends
    std::cout << outcome.body << std::endl;
    return finish_mode(s, outcome.kind == Outcome::Kind::Resolved ? 0 : 1);
}

// A port number as typed; anything else (text, a sign, a number past 65535) is refused
// rather than read as 0, which would quietly pick another port.
std::optional<int> parse_port(std::string_view text) {
    int port = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc{} || end != text.data() + text.size() || port < 0 || port > 65535) return std::nullopt;
    return port;
}

int usage() {
    std::cerr << "usage: velmora [serve [--port N] | invoke <command> [json-args]]\n";
    return 2;
}
}  // namespace

int main(int argc, char** argv, const Window& window) {
    try {
        if (argc >= 2 && std::strcmp(argv[1], "serve") == 0) {
            std::optional<int> port = default_serve_port;
            for (int i = 2; i < argc; ++i) {
                if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) port = parse_port(argv[++i]);
                else return usage();
            }
            return port ? serve(*port) : usage();
        }
        if (argc >= 3 && std::strcmp(argv[1], "invoke") == 0 && argc <= 4)
            return invoke(argv[2], argc == 4 ? argv[3] : "");
        if (argc == 1) {
            if (window.available && window.available())
                return window.run(argc, argv, {startup::resolve_data_dir, start_session});
            std::cerr << "velmora: no display; serving the user interface over loopback HTTP instead\n";
            return serve(default_serve_port);
        }
        return usage();
    } catch (const std::exception& e) {
        std::cerr << "velmora: " << e.what() << "\n";
        return 1;
    }
}
}  // namespace velmora::cli
