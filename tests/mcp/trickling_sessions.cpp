/*
 * Opens MCP sessions over raw sockets and leaves each with a connection whose tools/list request
 * goes out one byte per round. The constructor starts the sending thread, then opens the sessions
 * in turn, reading each initialize answer for the id that the held request must name. Each
 * connection and its unsent bytes then join held_, which both threads touch only under lock_. The
 * destructor sets done_ and joins the thread.
 */
#include "trickling_sessions.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>
#include <sys/socket.h>

namespace velmora::mcp_test {
namespace {

// At most ten bytes a second per connection, so 2000 bytes of padding alone last over 200 s.
constexpr auto kBytePause = std::chrono::milliseconds(100);

const std::string kInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})";

// Each line in `headers` must end with its own CRLF, since Content-Length follows directly; an
// empty string adds none.
std::string post(int port, const std::string& headers, const std::string& body) {
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nAccept: application/json\r\nContent-Type: application/json\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string lower(std::string s) {
    std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A session of its own: opened over `connection` itself, or over a connection used once.
std::string open_session(int port, const RawConnection& connection) {
    connection.send(post(port, "", kInitialize));
    const std::string answer = read_answer(connection);
    const std::string id = header_of(answer, "Mcp-Session-Id");
    // A connection closed before the whole answer came ends here too, as read_answer then gives
    // "".
    if (id.empty()) throw std::runtime_error("initialize opened no session: " + answer);
    return id;
}

}  // namespace

std::string read_answer(const RawConnection& connection) {
    std::string got;
    char buffer[4096];
    size_t head_end;
    // The head's end is looked for first, so head_end is valid in the size check. With it at 120
    // and a Content-Length of 57, reading goes on until 181 bytes are in. The "0" prefix turns
    // "57" into "057", still 57, and keeps std::stoul from throwing when the header is absent.
    while ((head_end = got.find("\r\n\r\n")) == std::string::npos ||
           got.size() < head_end + 4 + std::stoul("0" + header_of(got, "Content-Length"))) {
        const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (n <= 0) return "";
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

std::string header_of(const std::string& answer, const std::string& name) {
    const std::string head = lower(answer.substr(0, answer.find("\r\n\r\n")));
    // The leading CRLF ties the match to the start of a header line, so a longer name ending in
    // `name` does not match.
    const std::string key = "\r\n" + lower(name) + ": ";
    const size_t at = head.find(key);
    if (at == std::string::npos) return "";
    const size_t from = at + key.size();
    // Cut from the original answer to keep the value's case; lowering goes byte for byte, so
    // offsets agree.
    return answer.substr(from, head.find("\r\n", from) - from);
}

TricklingSessions::TricklingSessions(int port, const Plan& plan) {
    // Long enough that no request completes while a test runs.
    const std::string body =
        R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{"pad":")" + std::string(2000, 'x') + R"("}})";
    held_.reserve(static_cast<size_t>(plan.sessions));
    // Started before any session exists, so that early connections keep trickling while later ones
    // are still being opened.
    trickle_ = std::thread([this] {
        while (!done_) {
            {
                // Released before the pause, which lets the constructor add connections between
                // rounds.
                std::lock_guard guard(lock_);
                for (auto& t : held_)
                    if (!t.rest.empty()) {
                        t.connection.send(t.rest.substr(0, 1));
                        t.rest.erase(0, 1);
                    }
            }
            std::this_thread::sleep_for(kBytePause);
        }
    });
    for (int i = 0; i < plan.sessions; ++i) {
        RawConnection connection(port);
        // Unless proven first, a temporary connection carries the initialize and is gone after
        // this statement, so the trickled request is the first thing `connection` sends.
        const std::string id =
            plan.proven_first ? open_session(port, connection) : open_session(port, RawConnection(port));
        // X-Pad makes the head as slow to finish as the padded body.
        std::string request =
            post(port, "Mcp-Session-Id: " + id + "\r\nX-Pad: " + std::string(2000, 'x') + "\r\n", body);
        if (plan.trickled == Part::Body) {
            // The 4 skips the blank line's CRLFs, so the head goes out whole and only the body is
            // left to trickle.
            const size_t body_at = request.find("\r\n\r\n") + 4;
            connection.send(request.substr(0, body_at));
            request.erase(0, body_at);
        }
        std::lock_guard guard(lock_);
        held_.push_back({std::move(connection), std::move(request)});
    }
}

TricklingSessions::~TricklingSessions() {
    done_ = true;
    trickle_.join();
}

}  // namespace velmora::mcp_test
