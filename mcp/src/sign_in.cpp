#include "sign_in.h"

#include "tool_failure.h"

#include <sys/socket.h>
#include <unistd.h>

namespace mcp {
namespace {

using namespace std::chrono_literals;

// Long enough for the workbench's own renewal request to the service to be answered.
constexpr auto kRenewalWait = 60s;
constexpr auto kCancellationCheck = 200ms;

ToolFailure signed_out() {
    return ToolFailure("E_NOT_LOGGED_IN",
                       "Velmora is signed out: sign in to Velmora and this server goes on with that sign-in");
}

ToolFailure refused(const std::string& code) {
    if (code == "E_NOT_LOGGED_IN") return signed_out();
    if (code == "E_AUTH_EXPIRED" || code == "E_AUTH")
        return ToolFailure(code,
                           "Velmora's sign-in has expired: sign in to Velmora again and this server goes "
                           "on with the new sign-in");
    return ToolFailure(code.empty() ? "E_AUTH" : code, "Velmora could not renew its sign-in just now; try again");
}

}  // namespace

SignIn::SignIn(std::string token, int channel_fd)
    : channel_(channel_fd), token_(std::move(token)), channel_open_(channel_fd >= 0) {
    if (channel_open_) reader_ = std::thread([this] { read_channel(); });
}

SignIn::~SignIn() {
    if (!reader_.joinable()) return;
    ::shutdown(channel_.fd(), SHUT_RDWR);  // ends the reader's read
    reader_.join();
    ::close(channel_.fd());
}

std::string SignIn::current(const Cancellation& cancellation) const {
    std::unique_lock hold(lock_);
    if (!signed_out_) return token_;
    if (!channel_open_) throw signed_out();
    if (auto token = ask(hold, token_, cancellation)) return *token;
    throw signed_out();
}

std::optional<std::string> SignIn::renewed(const std::string& refused_token, const Cancellation& cancellation) const {
    std::unique_lock hold(lock_);
    if (token_ != refused_token && !signed_out_) return token_;  // renewed meanwhile
    if (!channel_open_) {
        if (signed_out_) throw signed_out();
        return std::nullopt;
    }
    return ask(hold, refused_token, cancellation);
}

std::optional<std::string> SignIn::ask(std::unique_lock<std::mutex>& hold, const std::string& refused_token,
                                       const Cancellation& cancellation) const {
    const unsigned handed = handed_;
    const unsigned refusals = refusals_;
    if (!asking_) {
        asking_ = channel_.send("renew " + refused_token);
        if (!asking_ && signed_out_) throw signed_out();
        if (!asking_) return std::nullopt;  // the channel no longer carries a line
    }
    const auto deadline = std::chrono::steady_clock::now() + kRenewalWait;
    const auto answered = [&] { return handed_ != handed || refusals_ != refusals || !channel_open_; };
    while (!answered()) {
        if (cancellation.cancelled()) throw ToolFailure("E_CANCELED", "the call was cancelled");
        if (std::chrono::steady_clock::now() >= deadline)
            throw ToolFailure("E_AUTH", "Velmora did not hand over a renewed sign-in in time; try again");
        changed_.wait_for(hold, kCancellationCheck);
    }
    if (handed_ != handed && !signed_out_) return token_;
    if (refusals_ != refusals) throw refused(refusal_code_);
    if (signed_out_) throw signed_out();
    return std::nullopt;  // the workbench is gone
}

void SignIn::read_channel() {
    while (const auto lines = channel_.read())
        for (const auto& line : *lines) take(line);
    std::lock_guard hold(lock_);
    channel_open_ = false;
    changed_.notify_all();
}

// The workbench's lines: "token <access token>", "signed-out", "refused <code>".
void SignIn::take(const std::string& line) {
    std::lock_guard hold(lock_);
    if (line.starts_with("token ") && line.size() > 6) {
        token_ = line.substr(6);
        ++handed_;
        signed_out_ = false;
        asking_ = false;
    } else if (line == "signed-out") {
        signed_out_ = true;
    } else if (line.starts_with("refused ")) {
        refusal_code_ = line.substr(8);
        ++refusals_;
        asking_ = false;
    } else {
        return;
    }
    changed_.notify_all();
}

}  // namespace mcp
