#pragma once
// The account's access token as this server holds it now. It starts with VELMORA_TOKEN. When
// the workbench started the server with its private channel on standard input, the workbench
// hands it every token it stores from then on (a renewal, a new sign-in) and a sign-out, and
// renews the pair when asked: this server never holds the refresh token, so that renewing can
// never change the workbench's pair behind its back. Lines down: "token <access token> <sign-in>"
// (the sign-in as {"service", "account_id", "account_email"}; an older workbench sends the token
// alone, whose sign-in is then not known), "signed-out", "refused <code>" (a renewal refused for good), "renewal-failed
// <code>" (a renewal that failed for a passing reason; the sign-in stands), "other-service" (the workbench is now
// signed in to another cloud service: no token of it ever comes here); up: "renew <token>".
#include "cancellation.h"
#include "core/line_channel.h"
#include "core/sign_in_identity.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace mcp {

// An access token and the sign-in it belongs to, as far as the workbench told it.
struct HeldToken {
    std::string token;
    velmora::SignInIdentity sign_in;
};

class SignIn {
public:
    // Without a channel (`channel_fd` < 0) the token stays the one given.
    SignIn(std::string token, int channel_fd);
    ~SignIn();
    SignIn(const SignIn&) = delete;
    SignIn& operator=(const SignIn&) = delete;

    // The token a request starts with. Once Velmora signed out, the workbench is asked for a
    // sign-in it may have taken since (its hand-over may still be on the way); ToolFailure
    // "E_NOT_LOGGED_IN" when it has none.
    HeldToken current(const Cancellation& cancellation) const;
    // After the service refused `refused`: the token to repeat the request with, asked of the
    // workbench and awaited unless it already came; none when there is no workbench to ask.
    // ToolFailure when the workbench could not renew (with its code; passing when the renewal
    // failed for a reason of the moment), or the call was cancelled.
    std::optional<HeldToken> renewed(const std::string& refused, const Cancellation& cancellation) const;
    // Runs `lost` (on the channel's reader) once the workbench's end of the channel closed: the
    // workbench ended, however it ended. Not when this object closes the channel itself.
    void when_channel_lost(std::function<void()> lost);

private:
    // Asks the workbench to renew `refused` and waits for its answer: the token it hands over, a
    // ToolFailure for its refusal, or none when the channel closed meanwhile.
    std::optional<HeldToken> ask(std::unique_lock<std::mutex>& hold, const std::string& refused,
                                 const Cancellation& cancellation) const;
    // Waits until what the workbench already sent is taken, so that a request never starts with
    // a token that a hand-over already on its way replaces.
    void settle(std::unique_lock<std::mutex>& hold) const;
    void read_channel();
    void take(const std::string& line);  // under `lock_`

    velmora::LineChannel channel_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    // What the workbench last said of its sign-in: a token of the service this server was
    // started against, signed out, or signed in to another service (whose token it keeps).
    enum class Standing { signed_in, signed_out, other_service };

    HeldToken held_;
    Standing standing_ = Standing::signed_in;
    bool channel_open_;
    bool closing_ = false;          // this object ends the channel itself
    bool reading_ = false;          // the reader is reading what arrived, or taking its lines
    mutable bool asking_ = false;   // a renewal was asked and not yet answered
    unsigned handed_ = 0;           // tokens handed over, counted
    unsigned refusals_ = 0;         // answers that brought no token, counted
    std::string refusal_code_;      // the last of them
    bool refusal_passing_ = false;  // that it failed for a reason of the moment
    std::mutex lost_lock_;          // held while `lost_` runs, so it is never cleared mid-run
    std::function<void()> lost_;
    bool lost_now_ = false;  // the workbench's end closed before `lost_` was given
    std::thread reader_;
};

}  // namespace mcp
