/*
 * Holds the current access token and keeps it fresh over a line channel to the workbench. A reader
 * thread takes each arriving line into the state guarded by lock_ and wakes waiting callers
 * through changed_. current and renewed first let settle drain what has already arrived, then
 * answer from that state or go through ask, which sends a renewal request and waits for a token, a
 * refusal, a change of service or the end of the channel. The loss callback has its own mutex, so
 * it runs without lock_ held.
 */
#include "sign_in.h"

#include "tool_failure.h"

#include <cerrno>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mcp {
namespace {

using namespace std::chrono_literals;

// Long enough for the workbench's own renewal request to the service to be answered.
constexpr auto kRenewalWait = 60s;
// ask wakes at least this often to look at the cancellation and the deadline.
constexpr auto kCancellationCheck = 200ms;

ToolFailure signed_out() {
    return ToolFailure("E_NOT_LOGGED_IN",
                       "Velmora is signed out: sign in to Velmora and this server goes on with that sign-in");
}

ToolFailure other_service() {
    return ToolFailure("E_AUTH",
                       "Velmora is now signed in to another cloud service than this MCP server was started "
                       "for: restart the MCP server from Velmora's MCP panel");
}

// `passing`: the renewal failed for a reason of the moment and the sign-in still stands.
ToolFailure refused(const std::string& code, bool passing) {
    // The code picks the advice only for a final refusal. A passing failure with E_AUTH_EXPIRED
    // skips both branches and is told as "try again", keeping its code.
    if (!passing && code == "E_NOT_LOGGED_IN") return signed_out();
    if (!passing && (code == "E_AUTH_EXPIRED" || code == "E_AUTH"))
        return ToolFailure(code,
                           "Velmora's sign-in has expired: sign in to Velmora again and this server goes "
                           "on with the new sign-in");
    return ToolFailure(code.empty() ? "E_AUTH" : code, "Velmora could not renew its sign-in just now; try again",
                       passing);
}

std::string text_of(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// What follows "token ": the token, then what the workbench knows of its sign-in.
HeldToken held_token(const std::string& rest) {
    const size_t space = rest.find(' ');
    // A bare token without a space is accepted, with an empty sign-in.
    if (space == std::string::npos) return {rest, {}};
    // The last argument turns parse exceptions off: malformed JSON gives a value that is not an
    // object, and the token is then kept without its sign-in.
    const auto told = nlohmann::json::parse(rest.substr(space + 1), nullptr, false);
    if (!told.is_object()) return {rest.substr(0, space), {}};
    return {rest.substr(0, space),
            {text_of(told, "service"), {text_of(told, "account_id"), text_of(told, "account_email")}}};
}

}  // namespace

SignIn::SignIn(std::string token, int channel_fd)
    : channel_(channel_fd), held_{std::move(token), {}}, channel_open_(channel_fd >= 0) {
    // Started in the constructor's body, when the members that the reader uses are already
    // initialised.
    if (channel_open_) reader_ = std::thread([this] { read_channel(); });
}

SignIn::~SignIn() {
    if (!reader_.joinable()) return;
    {
        std::lock_guard hold(lock_);
        // Set before the shutdown, so that the reader, once its read ends, does not take this for
        // the workbench's end and run the loss callback.
        closing_ = true;
    }
    ::shutdown(channel_.fd(), SHUT_RDWR);  // ends the reader's read
    // The descriptor is closed after the join, since the reader polls and reads it until then.
    reader_.join();
    ::close(channel_.fd());
}

// Needs `hold` locked; the wait releases it so that the reader can take its lines.
void SignIn::settle(std::unique_lock<std::mutex>& hold) const {
    const auto unread = [this] {
        int bytes = 0;
        return ::ioctl(channel_.fd(), FIONREAD, &bytes) == 0 && bytes > 0;
    };
    // Bytes are either still in the socket, which unread sees, or being taken, which reading_
    // marks. A closed channel ends the wait, as nobody would read the rest.
    changed_.wait(hold, [&] { return !channel_open_ || (!reading_ && !unread()); });
}

HeldToken SignIn::current(const Cancellation& cancellation) const {
    std::unique_lock hold(lock_);
    settle(hold);
    if (standing_ == Standing::other_service) throw other_service();
    if (standing_ == Standing::signed_in) return held_;
    if (!channel_open_) throw signed_out();
    // A signed-out state is not final while the channel is open: a token handed over in answer to
    // this request ends it.
    if (auto held = ask(hold, held_.token, cancellation)) return *held;
    throw signed_out();
}

std::optional<HeldToken> SignIn::renewed(const std::string& refused_token, const Cancellation& cancellation) const {
    std::unique_lock hold(lock_);
    settle(hold);
    if (standing_ == Standing::other_service) throw other_service();
    // When two requests were refused with token A and the first renewal brought B, the second
    // caller gets B here without asking again.
    if (held_.token != refused_token && standing_ == Standing::signed_in) return held_;  // renewed meanwhile
    if (!channel_open_) {
        if (standing_ == Standing::signed_out) throw signed_out();
        return std::nullopt;
    }
    return ask(hold, refused_token, cancellation);
}

std::optional<HeldToken> SignIn::ask(std::unique_lock<std::mutex>& hold, const std::string& refused_token,
                                     const Cancellation& cancellation) const {
    // The counters are noted under the lock before sending. An answer shows as a changed count,
    // even if it brings the same token text, and cannot slip in unseen before the wait.
    const unsigned handed = handed_;
    const unsigned refusals = refusals_;
    // Callers that arrive while a renewal is pending send nothing and share its answer.
    if (!asking_) {
        asking_ = channel_.send("renew " + refused_token);
        if (!asking_ && standing_ == Standing::signed_out) throw signed_out();
        if (!asking_) return std::nullopt;  // the channel no longer carries a line
    }
    const auto deadline = std::chrono::steady_clock::now() + kRenewalWait;
    const auto answered = [&] {
        // Being signed out is not listed, because current calls ask in just that state and would
        // otherwise stop waiting at once.
        return handed_ != handed || refusals_ != refusals || !channel_open_ || standing_ == Standing::other_service;
    };
    while (!answered()) {
        if (cancellation.cancelled()) throw ToolFailure("E_CANCELED", "the call was cancelled");
        if (std::chrono::steady_clock::now() >= deadline)
            throw ToolFailure("E_AUTH", "Velmora did not hand over a renewed sign-in in time; try again");
        changed_.wait_for(hold, kCancellationCheck);
    }
    if (standing_ == Standing::other_service) throw other_service();
    // The standing is checked too: a token followed by "signed-out" before this thread wakes must
    // not be returned.
    if (handed_ != handed && standing_ == Standing::signed_in) return held_;
    if (refusals_ != refusals) throw refused(refusal_code_, refusal_passing_);
    if (standing_ == Standing::signed_out) throw signed_out();
    return std::nullopt;  // the workbench is gone
}

void SignIn::when_channel_lost(std::function<void()> lost) {
    std::lock_guard hold(lost_lock_);
    lost_ = std::move(lost);
    // When the channel was lost before this call, the reader found no callback to run, so it runs
    // here on the caller's thread. The callback must not call when_channel_lost, as lost_lock_ is
    // held and not recursive.
    if (lost_now_ && lost_) lost_();
}

void SignIn::read_channel() {
    // Marked as reading before the bytes leave the socket, so that `settle` sees them either
    // unread or being taken.
    for (;;) {
        // Waits without taking bytes, so that reading_ can be set while they still count as
        // unread.
        pollfd ready{channel_.fd(), POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        {
            std::lock_guard hold(lock_);
            reading_ = true;
        }
        const auto lines = channel_.read();
        std::lock_guard hold(lock_);
        // Cleared under the same lock that take runs under, so a waiter woken here sees the state
        // after the whole batch of lines.
        reading_ = false;
        changed_.notify_all();
        if (!lines) break;
        for (const auto& line : *lines) take(line);
    }
    {
        std::lock_guard hold(lock_);
        // Releases callers in settle and ask, which would otherwise wait for an answer that cannot
        // come.
        channel_open_ = false;
        changed_.notify_all();
        if (closing_) return;
    }
    std::lock_guard hold(lost_lock_);
    lost_now_ = true;
    if (lost_) lost_();
}

void SignIn::take(const std::string& line) {
    const auto refusal = [&](std::string code, bool passing) {
        refusal_code_ = std::move(code);
        refusal_passing_ = passing;
        ++refusals_;
        // Lets the next ask send a new request.
        asking_ = false;
    };
    // A "token " line with nothing after it matches no branch and is ignored, leaving the held
    // token in place.
    if (line.starts_with("token ") && line.size() > 6) {
        held_ = held_token(line.substr(6));
        ++handed_;
        standing_ = Standing::signed_in;
        asking_ = false;
    } else if (line == "signed-out") {
        // asking_ stays as it is: a pending renewal still waits for its token or refusal.
        standing_ = Standing::signed_out;
    } else if (line == "other-service") {
        standing_ = Standing::other_service;
        asking_ = false;
    } else if (line.starts_with("refused ")) {
        refusal(line.substr(8), false);
    } else if (line.starts_with("renewal-failed ")) {
        refusal(line.substr(15), true);
    } else {
        // Unknown lines change nothing, so no waiter is woken.
        return;
    }
    changed_.notify_all();
}

}  // namespace mcp
