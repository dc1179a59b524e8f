// Which connections a loopback server keeps when connections that never show they belong crowd
// it, over real sockets: a browser opens connections before it has a request for them, and one
// shed while it waits fails the request it then carries.
#include "core/guarded_http_server.h"

#include "support/raw_connection.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace velmora {

namespace {
constexpr GuardedHttpServer::Limits kLimits{.unproven = 4, .proven = 16};
// Past this long a connection has had its fair chance to send its request.
constexpr auto kPastFairChance = std::chrono::milliseconds(1300);

constexpr std::string_view kHeldHalves[] = {"first half;", "second half"};

// A server whose route "/" answers "ok", vouching for the connection when the request carries
// the proof header; "/held" answers its first half at once and its second once released.
class Guarded {
public:
    Guarded() : server_(kLimits) {
        server_.set_keep_alive_timeout(30);
        server_.set_read_timeout(std::chrono::seconds(30));  // stalled heads stay for the whole test
        server_.Get("/", [](const httplib::Request& req, httplib::Response& res) {
            if (req.has_header("X-Proof") && !GuardedHttpServer::vouch_for_current_connection()) res.status = 503;
            else res.set_content("ok", "text/plain");
        });
        server_.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(held_length(), "text/plain",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) released_.wait();
                                         const auto half = kHeldHalves[offset == 0 ? 0 : 1];
                                         return sink.write(half.data(), half.size());
                                     });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.serve(); });
    }
    ~Guarded() {
        release();
        server_.halt();
        thread_.join();
    }
    int port() const { return port_; }
    std::string request(bool proof, const std::string& path = "/") const {
        return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n" +
               (proof ? "X-Proof: 1\r\n" : "") + "\r\n";
    }
    static size_t held_length() { return kHeldHalves[0].size() + kHeldHalves[1].size(); }
    void release() {
        if (!released_flag_.exchange(true)) release_.set_value();
    }

private:
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    std::atomic<bool> released_flag_{false};
    GuardedHttpServer server_;
    int port_ = 0;
    std::thread thread_;
};

// Reads from `connection` into `got` until it holds `text`; false when the server closed first.
bool read_until(const RawConnection& connection, std::string& got, std::string_view text) {
    char buffer[4096];
    while (got.find(text) == std::string::npos) {
        const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        got.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

std::vector<RawConnection> stalled_heads(int port, int count) {
    std::vector<RawConnection> held;
    for (int i = 0; i < count; ++i) held.emplace_back(port).send("GET / HTTP/1.1\r\nX-Partial: ");
    return held;
}
}  // namespace

// A connection opened ahead of its request keeps its place while connections stalled inside a
// request head push the unproven past their budget, and past their ceiling: those give way
// first, and the waiting connection carries its request when it comes.
TEST(GuardedHttpServer, AConnectionOpenedAheadOutlastsStalledHeads) {
    const struct {
        const char* name;
        int stalled;
    } cases[] = {
        {"past the budget", 12},
        {"past the ceiling", 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Guarded server;
        const RawConnection ahead(server.port());
        std::this_thread::sleep_for(kPastFairChance);
        auto early = stalled_heads(server.port(), c.stalled);
        std::this_thread::sleep_for(kPastFairChance);
        // Newcomers after every other connection had its chance: each pushes one out.
        const auto late = stalled_heads(server.port(), c.stalled);
        // Connections are taken in the order they came: once one opened after the newcomers is
        // answered, the server has made room for each of them, however slowly it ran.
        const RawConnection after(server.port());
        after.send(server.request(false));
        EXPECT_TRUE(after.answer(2).ends_with("ok"));
        EXPECT_GT(closed_by_server(early), 0) << "no stalled head was shed";
        ahead.send(server.request(true));
        const std::string answer = ahead.answer(2);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
        EXPECT_TRUE(answer.ends_with("ok")) << answer;
    }
}

// A page's connection loads the page's files without vouching for itself: once it finished one
// such request it may be shed, but not while it is answering its next one, however many stalled
// heads push the unproven past their budget meanwhile.
TEST(GuardedHttpServer, AnAnswerUnderWayIsNotCutOffToMakeRoom) {
    Guarded server;
    const RawConnection page(server.port());
    page.send(server.request(false));
    ASSERT_TRUE(page.answer(2).ends_with("ok"));
    page.send(server.request(false, "/held"));
    // The answer is under way once its first half arrived.
    std::string got;
    ASSERT_TRUE(read_until(page, got, kHeldHalves[0])) << "the server closed before the first half: " << got;
    const auto stalled = stalled_heads(server.port(), 12);
    // Taken in order: once a later connection is answered, each stalled head was admitted.
    const RawConnection after(server.port());
    after.send(server.request(false));
    EXPECT_TRUE(after.answer(2).ends_with("ok"));
    server.release();
    EXPECT_TRUE(read_until(page, got, kHeldHalves[1])) << "the answer was cut off: " << got;
}

}  // namespace velmora
