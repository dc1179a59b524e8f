/*
 * Starts the server as a child on a port the system picks, reads the address from its first line
 * and signs in.
 */
#include "support/serve_process.h"

#include <httplib.h>
#include <stdexcept>

namespace velmora {

ServeProcess::ServeProcess(const std::filesystem::path& data_dir, const std::vector<std::string>& launcher) {
    std::vector<std::string> argv = launcher;
    argv.insert(argv.end(), {VELMORA_BIN, "serve", "--port", "0"});
    process = std::make_unique<ChildProcess>(argv, std::vector<std::string>{"VELMORA_DATA_DIR=" + data_dir.string()});
    const std::string url = process->first_line();
    if (!url.starts_with("http://127.0.0.1:")) throw std::runtime_error("serve did not start: " + url);
    port = std::stoi(url.substr(17));
    httplib::Client trade("127.0.0.1", port);
    trade.set_keep_alive(false);  // the calls that follow come on connections of their own
    printed = url.substr(url.find("/?token="));
    page = serve_sign_in(trade, printed);
}

}  // namespace velmora
