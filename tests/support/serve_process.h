#pragma once
// A real `velmora serve` on a free loopback port over a data directory, signed in to as the
// page is; killed and reaped with this object.
#include "support/child_process.h"
#include "support/serve_sign_in.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

struct ServeProcess {
    // `launcher` goes before the program's command line (a limit to start it under).
    explicit ServeProcess(const std::filesystem::path& data_dir, const std::vector<std::string>& launcher = {});

    std::unique_ptr<ChildProcess> process;
    int port = 0;
    std::string printed;  // the address it printed, "/?token=…"
    ServeSignIn page;
};

}  // namespace velmora
