/*
 * Starts the server through a launcher that limits its threads, reads its address from the first
 * output line and signs in with the token found there. The resulting page_ supplies the headers
 * for later commands. call() reports whatever happened, and ok() builds on it by repeating calls
 * that were turned away.
 */
#include "support/limited_serve.h"

#include "support/own_user.h"
#include "support/test_limit.h"

#include <httplib.h>
#include <stdexcept>
#include <thread>

namespace velmora {

LimitedServe::LimitedServe(const std::filesystem::path& data_dir, int threads, const std::vector<std::string>& env) {
    own_user::hand_over(data_dir);
    std::vector<std::string> argv = own_user::launcher(threads);
    argv.insert(argv.end(), {VELMORA_BIN, "serve", "--port", "0"});
    std::vector<std::string> environment = env;
    environment.push_back("VELMORA_DATA_DIR=" + data_dir.string());
    process_ = std::make_unique<ChildProcess>(argv, environment);
    const std::string url = process_->first_line();
    if (!url.starts_with("http://127.0.0.1:")) throw std::runtime_error("serve did not start: " + url);
    port_ = std::stoi(url.substr(17));
    httplib::Client trade("127.0.0.1", port_);
    trade.set_keep_alive(false);
    page_ = serve_sign_in(trade, url.substr(url.find("/?token=")));
}

LimitedServe::Answer LimitedServe::call(const std::string& command, const nlohmann::json& arguments) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_keep_alive(false);
    client.set_read_timeout(kTestLimit);  // bounds only a hang
    const auto res = client.Post("/ipc/" + command, page_.command_headers(), arguments.dump(), "application/json");
    // Without a response the default Answer stands, whose status 0 ok() treats like a 503.
    return res ? Answer{res->status, res->body} : Answer{};
}

nlohmann::json LimitedServe::ok(const std::string& command, const nlohmann::json& arguments) const {
    const auto until = std::chrono::steady_clock::now() + kTestLimit;  // bounds only a hang
    Answer answer = call(command, arguments);
    // Tries again every 50 ms until the limit; any other status ends the loop at once, and the
    // last answer is the one judged below.
    while ((answer.status == 503 || answer.status == 0) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        answer = call(command, arguments);
    }
    if (answer.status != 200)
        throw std::runtime_error(command + " answered " + std::to_string(answer.status) + ": " + answer.body);
    return nlohmann::json::parse(answer.body);
}

}  // namespace velmora
