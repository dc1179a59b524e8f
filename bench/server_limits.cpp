// How the loopback servers hold up under a hostile program on the same machine, as figures:
// how soon `velmora serve` and velmora-mcp refuse a 10 MB chunk-size line (sent as fast as
// loopback takes it, inside a session), and how long the page's calls take, each on a fresh
// connection as after a reload, while 64 threads flood `velmora serve` from the page's own
// address with connections that never show the session. Both servers are the real programs.
#include "support/child_process.h"
#include "support/connection_flood.h"
#include "support/oversized_request.h"
#include "support/serve_sign_in.h"
#include "support/side_by_side.h"
#include "support/smoke.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdio>
#include <httplib.h>
#include <thread>

namespace velmora {

namespace {
const int kRounds = bench::sized(20, 1);
const int kFloodThreads = bench::sized(64, 8);
const int kPageCalls = bench::sized(60, 6);
constexpr size_t kLineBytes = size_t{10} << 20;

// The port a child printed on the line that begins with `prefix`.
int port_from(ChildProcess& child, const std::string& prefix) {
    for (std::string line = child.first_line(); !line.empty(); line = child.first_line())
        if (line.starts_with(prefix)) return std::stoi(line.substr(prefix.size()));
    throw std::runtime_error("no line beginning " + prefix);
}

void print_spread(const char* what, const std::vector<double>& milliseconds, const char* extra = "") {
    const auto s = bench::spread(milliseconds);
    std::printf("%-52s min %8.1f ms  median %8.1f ms  max %8.1f ms  (%zu)%s\n", what, s.min, s.median, s.max,
                milliseconds.size(), extra);
}

// The times in milliseconds of refusing a chunk-size line that `head` opens, one per round.
std::vector<double> chunk_line_refusals(int port, const std::string& head) {
    std::vector<double> times;
    for (int r = 0; r < kRounds; ++r) {
        const auto answer = send_oversized(port, head, kLineBytes);
        if (answer.line != "HTTP/1.1 400 Bad Request") throw std::runtime_error("answered: " + answer.line);
        times.push_back(answer.seconds * 1000);
    }
    return times;
}
}  // namespace

int measure() {
    TempDir data;
    ChildProcess serve({VELMORA_BIN, "serve", "--port", "0"}, {"VELMORA_DATA_DIR=" + (data / "data").string()});
    const std::string url = serve.first_line();
    const int port = std::stoi(url.substr(url.find("127.0.0.1:") + 10));
    httplib::Client trade("127.0.0.1", port);
    trade.set_keep_alive(false);
    const ServeSignIn page = serve_sign_in(trade, url.substr(url.find("/?token=")));

    ChildProcess mcp({VELMORA_MCP_BIN, "--http", "--port", "0"}, {"VELMORA_WORKDIR=" + (data / "mcp").string()});
    const int mcp_port = port_from(mcp, "velmora-mcp listening on http://127.0.0.1:");
    httplib::Client agent("127.0.0.1", mcp_port);
    const auto init =
        agent.Post("/", {{"Accept", "application/json"}},
                   R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})",
                   "application/json");
    if (!init || init->status != 200) throw std::runtime_error("velmora-mcp did not initialize");

    std::printf("load average: %s\n", bench::load_average().c_str());
    const auto host = [](int p) { return "Host: 127.0.0.1:" + std::to_string(p) + "\r\n"; };
    print_spread("10 MB chunk-size line refused, velmora serve",
                 chunk_line_refusals(port, "POST /ipc/project_list HTTP/1.1\r\n" + host(port) +
                                               "Cookie: " + page.cookie + "\r\nX-Velmora-Ipc: " + page.page_key +
                                               "\r\nTransfer-Encoding: chunked\r\n\r\n"));
    print_spread("10 MB chunk-size line refused, velmora-mcp",
                 chunk_line_refusals(mcp_port, "POST / HTTP/1.1\r\n" + host(mcp_port) +
                                                   "Mcp-Session-Id: " + init->get_header_value("Mcp-Session-Id") +
                                                   "\r\nTransfer-Encoding: chunked\r\n\r\n"));

    const ConnectionFlood flood(port, kFloodThreads);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<double> calls;
    int failed = 0;
    for (int call = 0; call < kPageCalls; ++call) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(std::chrono::seconds(30));
        const auto start = std::chrono::steady_clock::now();
        const auto res = call % 6 == 0
                             ? client.Get("/", {{"Cookie", page.cookie}, {"Accept", "text/html"}})
                             : client.Post("/ipc/project_list", page.command_headers(), "{}", "application/json");
        calls.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!res || res->status != 200) ++failed;
    }
    char tail[96];
    std::snprintf(tail, sizeof tail, "  failed %d; flood of %d threads opened %lld", failed, kFloodThreads,
                  flood.opened());
    print_spread("page call on a fresh connection during the flood", calls, tail);
    return failed == 0 ? 0 : 1;
}

}  // namespace velmora

int main() { return velmora::measure(); }
