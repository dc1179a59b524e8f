#pragma once
// A command over `velmora serve` beside its floor: a bare server on the same HTTP library,
// on the same database, that runs the same queries and writes the same bytes its own plain way,
// with no session, dispatcher or reply in between. Each side has one kept-alive client that
// sends at once (loopback_client), and the two answers are checked equal before timing.
#include "app/dispatcher.h"
#include "command_table.h"
#include "serve_session.h"
#include "shell/serve_server.h"
#include "side_by_side.h"

#include <functional>
#include <httplib.h>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace velmora::bench {
// The floor's own connection, which prepares each query text once, as a plain server would.
class FloorDatabase {
public:
    // Opened for writing although it only reads: a read-only connection may not use the shared
    // index of the write-ahead log and would read the whole log again for every query.
    explicit FloorDatabase(const std::string& path) : db_(path, SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX) {}
    // `sql` ready to bind and step.
    SQLite::Statement& query(const std::string& sql) {
        auto& st = statements_[sql];
        if (!st) st = std::make_unique<SQLite::Statement>(db_, sql);
        st->reset();
        st->clearBindings();
        return *st;
    }

private:
    SQLite::Database db_;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
};

class ServeBesideFloor {
public:
    // The floor's answer to a request body, written on the floor's own connection.
    using Answer = std::function<std::string(FloorDatabase& db, const std::string& body)>;

    ServeBesideFloor(const States& states, Answer floor)
        : dispatcher_(states, all_commands()), serve_(dispatcher_, "bench-token"), floor_db_(states.app->pool->path()) {
        const int serve_port = serve_.bind(0);
        serving_ = std::thread([this] { serve_.listen(); });
        floor_.set_tcp_nodelay(true);
        floor_.set_keep_alive_max_count(std::numeric_limits<size_t>::max());
        floor_.Post("/floor", [this, floor = std::move(floor)](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard one_at_a_time(floor_lock_);
            res.body = floor(floor_db_, req.body);
            res.set_header("Content-Type", "application/json; charset=utf-8");
        });
        const int floor_port = floor_.bind_to_any_port("127.0.0.1");
        flooring_ = std::thread([this] { floor_.listen_after_bind(); });
        serve_client_ = loopback_client(serve_port);
        floor_client_ = loopback_client(floor_port);
        serve_headers_ = sign_in(*serve_client_, "/?token=bench-token");
        // Compression would weigh the same on both sides and hide what differs.
        serve_headers_.emplace("Accept-Encoding", "identity");
    }
    ~ServeBesideFloor() {
        serve_.stop();
        floor_.stop();
        serving_.join();
        flooring_.join();
    }

    // `command`'s answer over `velmora serve`, and the floor's to the same arguments.
    std::string ours(const std::string& command, const std::string& arguments) {
        return fetch(*serve_client_, "/ipc/" + command, serve_headers_, arguments);
    }
    std::string floor(const std::string& arguments) {
        return fetch(*floor_client_, "/floor", {{"Accept-Encoding", "identity"}}, arguments);
    }

    // `calls` calls a side per round over `rounds` alternating rounds, once both sides are seen to
    // answer the same bytes; the ratios ours ÷ floor.
    Spread compare(const std::string& title, const std::string& command, const std::string& arguments, int calls,
                   int rounds) {
        const std::string answer = ours(command, arguments);
        if (answer != floor(arguments)) throw std::runtime_error(command + ": the floor answers other bytes");
        const auto side = [&](std::function<std::string()> call) {
            return [call = std::move(call), calls] {
                for (int i = 0; i < calls; ++i) call();
            };
        };
        return bench::compare(
            title + " (" + std::to_string(answer.size()) + " bytes), " + std::to_string(calls) + " calls a side",
            {"velmora serve", side([&] { return ours(command, arguments); })},
            {"the floor", side([&] { return floor(arguments); })}, rounds);
    }

private:
    static std::string fetch(httplib::Client& client, const std::string& path, const httplib::Headers& headers,
                             const std::string& body) {
        auto res = client.Post(path, headers, body, "application/json");
        if (!res || res->status != 200) throw std::runtime_error(path + " failed");
        return std::move(res->body);
    }

    Dispatcher dispatcher_;
    ServeServer serve_;
    FloorDatabase floor_db_;
    std::mutex floor_lock_;
    httplib::Server floor_;
    std::thread serving_, flooring_;
    std::unique_ptr<httplib::Client> serve_client_, floor_client_;
    httplib::Headers serve_headers_;
};
}  // namespace velmora::bench
