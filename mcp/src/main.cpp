// velmora-mcp: started by the workbench as "velmora-mcp --http --port N" with the account's
// access token, the cloud service's address and a working directory in its environment, and
// the workbench's channel for renewed sign-ins on its standard input.
#include "http_transport.h"
#include "mcp_server.h"
#include "options.h"
#include "service_config.h"
#include "tool_sets.h"

#include <cstdio>
#include <curl/curl.h>
#include <iostream>
#include <pthread.h>
#include <signal.h>
#include <thread>

namespace {

// SIGINT and SIGTERM are taken by one thread that stops the server, so running tool calls are
// cancelled and the process exits promptly instead of dying inside a transfer.
sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

std::thread stop_on_signal(mcp::McpServer& mcp, mcp::HttpTransport& http) {
    return std::thread([set = stop_signals(), &mcp, &http] {
        int sig = 0;
        sigwait(&set, &sig);
        mcp.cancel_all();
        http.stop();
    });
}

}  // namespace

int main(int argc, char** argv) {
    mcp::Options options;
    try {
        options = mcp::parse_options(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::cerr << "velmora-mcp: " << e.what() << "\n" << mcp::usage_text();
        return 2;
    }
    if (options.help) {
        std::cout << mcp::usage_text();
        return 0;
    }
    if (options.version) {
        std::cout << "velmora-mcp " << VELMORA_MCP_VERSION << "\n";
        return 0;
    }

    // Blocked before any thread starts (the sign-in channel's reader is the first), as each thread
    // inherits the mask: a stop signal delivered to a thread that does not block it would end the
    // process at once.
    const sigset_t stopping = stop_signals();
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    signal(SIGPIPE, SIG_IGN);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const mcp::ServiceConfig config = mcp::service_config_from_environment(options.job_bounds);
    std::vector<mcp::Tool> tools = mcp::generation_tools(config);
    for (auto& t : mcp::speech_tools(config)) tools.push_back(std::move(t));
    const mcp::ToolCatalog catalog(std::move(tools));
    mcp::McpServer mcp(catalog);
    mcp::HttpTransport http(mcp);

    std::thread signals = stop_on_signal(mcp, http);
    // Started by the workbench, the server ends with it, however it ended (a crash, a kill), so
    // that the workbench started again can start the server again on the same port.
    config.sign_in->when_channel_lost([&mcp, &http] {
        mcp.cancel_all();
        http.stop();
    });
    const int port = http.bind(options.port);
    bool ok = false;
    if (port < 0) {
        std::cerr << "velmora-mcp: cannot listen on 127.0.0.1:" << options.port << "\n";
    } else {
        std::cout << "velmora-mcp listening on http://127.0.0.1:" << port << std::endl;
        ok = http.run();
    }
    config.sign_in->when_channel_lost(nullptr);  // the server it stops ends with this scope
    // The stopping thread is joined before the exit handlers run; when no signal ended the
    // server, one is sent to that thread alone.
    pthread_kill(signals.native_handle(), SIGTERM);
    signals.join();
    curl_global_cleanup();
    return ok ? 0 : 1;
}
