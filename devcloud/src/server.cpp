#include "server.h"

#include "update_route.h"

#include <iostream>

namespace devcloud {
namespace {

// Delayed and held requests each keep a worker; the default pool is too small for overlap tests.
constexpr size_t kWorkers = 64;
constexpr size_t kMaxPayload = 256u << 20;

}  // namespace

Server::Server(const Options& opts)
    : cloud_(opts),
      media_(cloud_.paths().media, cloud_.paths().tmp),
      faults_(opts.prefix),
      router_(http_, faults_, journal_),
      services_{cloud_, media_, journal_, faults_} {
    http_.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // The library's default adds SO_REUSEPORT, which lets a second stand-in share a taken port
    // and answer half of the requests instead of failing to start.
    http_.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http_.set_payload_max_length(kMaxPayload);
    http_.set_keep_alive_max_count(1000);
    http_.set_read_timeout(30);
    http_.set_write_timeout(30);

    add_account_routes(router_, services_);
    add_billing_routes(router_, services_);
    add_catalog_routes(router_, services_);
    add_job_routes(router_, services_);
    add_llm_routes(router_, services_);
    add_speech_routes(router_, services_);
    add_voice_routes(router_, services_);
    add_file_routes(router_, services_);
    add_event_routes(router_, services_);
    if (opts.test_controls) {
        add_state_controls(router_, services_);
        add_behaviour_controls(router_, services_);
    }
    if (!opts.releases_dir.empty()) add_update_routes(http_, opts.releases_dir.string());
    router_.add_fallback();
}

int Server::run() {
    const Options& o = cloud_.options();
    const int port =
        o.port == 0 ? http_.bind_to_any_port("127.0.0.1") : (http_.bind_to_port("127.0.0.1", o.port) ? o.port : -1);
    if (port <= 0) {
        std::cerr << "velmora-devcloud: cannot listen on 127.0.0.1:" << o.port << "\n";
        return 1;
    }
    cloud_.set_port(port);
    std::cout << "velmora-devcloud listening on http://127.0.0.1:" << port << std::endl;
    return http_.listen_after_bind() ? 0 : 1;
}

}  // namespace devcloud
