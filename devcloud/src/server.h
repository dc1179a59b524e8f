#pragma once
#include "cloud.h"
#include "fault_injection.h"
#include "journal.h"
#include "media_factory.h"
#include "options.h"
#include "router.h"
#include "routes.h"

#include <httplib.h>

namespace devcloud {

class Server {
public:
    explicit Server(const Options& opts);
    // Binds 127.0.0.1, prints the listening line, serves until stopped. Returns the exit code.
    int run();
    void stop() { http_.stop(); }

private:
    Cloud cloud_;
    MediaFactory media_;
    Journal journal_;
    FaultInjector faults_;
    httplib::Server http_;
    // Route handlers keep references to these two, so they live as long as the server.
    Router router_;
    Services services_;
};

}  // namespace devcloud
