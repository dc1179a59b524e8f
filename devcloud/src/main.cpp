// velmora-devcloud: the maker's cloud API on loopback, with real effects, for tests and offline runs.
#include "options.h"
#include "server.h"

#include <csignal>
#include <iostream>
#include <vips/vips8>

namespace {

// Lets the signal handler reach the server, which is a local of main; it does not own it.
devcloud::Server* g_server = nullptr;

void on_signal(int) {
    if (g_server) g_server->stop();
}

}  // namespace

int main(int argc, char** argv) {
    devcloud::Options opts;
    try {
        opts = devcloud::parse_options(argc, argv);
    } catch (const std::invalid_argument& e) {
        // An empty message means help was asked for: only the usage is printed and the exit code
        // is 0, while real errors give 2.
        if (*e.what()) std::cerr << "velmora-devcloud: " << e.what() << "\n";
        std::cerr << devcloud::usage_text();
        return *e.what() ? 2 : 0;
    }
    if (VIPS_INIT(argv[0])) {
        std::cerr << "velmora-devcloud: cannot start libvips\n";
        return 1;
    }
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        devcloud::Server server(opts);
        g_server = &server;
        // Installed after g_server is set, so a signal finds a server to stop.
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
        const int rc = server.run();
        g_server = nullptr;
        vips_shutdown();
        return rc;
    } catch (const std::exception& e) {
        std::cerr << "velmora-devcloud: " << e.what() << "\n";
        return 1;
    }
}
