// The real `velmora serve`, pushed by a hostile program on the same machine: it stays up and
// keeps answering the page when the system cannot give every connection a thread, and while
// a flood of connections that never show the session runs from the page's own address.
#include "support/connection_flood.h"
#include "support/raw_connection.h"
#include "support/serve_process.h"
#include "support/temp_dir.h"
#include "support/test_limit.h"
#include "support/thread_limits.h"

#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <optional>
#include <thread>
#include <vector>

namespace velmora {

namespace {
// A `velmora serve` of its own, signed in to as the page is.
struct Serving {
    TempDir data;
    ServeProcess serve;

    // Started so that `limit`, when given, can bind it once it listens.
    explicit Serving(std::optional<ThreadLimit> limit = std::nullopt) : serve(data.path(), launcher(limit)) {}

    // Lets the limit's user write the data directory; what starts the program under the limit.
    std::vector<std::string> launcher(std::optional<ThreadLimit> limit) const {
        if (!limit) return {};
        hand_over(data.path(), *limit);
        return launcher_for(*limit);
    }
    pid_t pid() const { return serve.process->pid(); }

    // One call of the page on a fresh connection, as after a reload: the document, or a command.
    bool page_answers(bool document) const {
        httplib::Client client("127.0.0.1", serve.port);
        client.set_read_timeout(kTestLimit);  // bounds only a failure
        auto res = document ? client.Get("/", {{"Cookie", serve.page.cookie}, {"Accept", "text/html"}})
                            : client.Post("/ipc/project_list", serve.page.command_headers(), "{}", "application/json");
        return res && res->status == 200;
    }
};

}  // namespace

class ServeUnderThreadLimit : public ::testing::TestWithParam<ThreadLimit> {};

// Idle connections past what the system lets the server start threads for are refused one by
// one, making room as they come; the page's own calls still find a thread.
TEST_P(ServeUnderThreadLimit, StaysUpAndAnswersThePage) {
    const ThreadLimit limit = GetParam();
    if (const auto why = why_not_imposable(limit); !why.empty()) GTEST_SKIP() << why;
    Serving serving(limit);
    impose(limit, serving.pid());

    std::vector<RawConnection> idle;
    for (int i = 0; i < 400; ++i) idle.emplace_back(serving.serve.port);
    // Idle connections send nothing, so only a limit on threads closes them meanwhile (400 are
    // within the ceiling, and the budget is kept only as connections come and go).
    EXPECT_GT(closed_by_server(idle), 0) << "the limit was never reached";
    ASSERT_TRUE(still_running(serving.pid()));

    for (bool document : {true, false, false}) EXPECT_TRUE(serving.page_answers(document)) << document;
    EXPECT_TRUE(still_running(serving.pid()));
}

INSTANTIATE_TEST_SUITE_P(Limits, ServeUnderThreadLimit,
                         ::testing::Values(ThreadLimit::AddressSpace, ThreadLimit::UserProcesses),
                         [](const auto& info) { return std::string(name_of(info.param)); });

// The flood comes from 127.0.0.1 like the page: sharing its address costs the page nothing. The
// page makes its 60 calls six at a time, as a browser does, each on a fresh connection.
TEST(ServeUnderFlood, EveryPageCallAnswersWhileALocalFloodRuns) {
    const Serving serving;
    const ConnectionFlood flood(serving.serve.port, 64);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::atomic<int> failed = 0;
    std::vector<std::thread> tabs;
    for (int tab = 0; tab < 6; ++tab)
        tabs.emplace_back([&, tab] {
            for (int call = 0; call < 10; ++call)
                if (!serving.page_answers(call % 5 == 0)) ++failed;  // a reload, then calls
        });
    for (auto& t : tabs) t.join();
    EXPECT_EQ(failed, 0) << "of 60 page calls";
    EXPECT_GT(flood.opened(), 1000) << "the flood hardly ran";
}

}  // namespace velmora
