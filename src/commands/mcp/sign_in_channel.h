#pragma once
// The workbench's end of the private channel to the MCP server it started (a socket on the
// server's standard input, which no other program can reach). Every pair Velmora stores from
// then on is handed down as its access token, and a sign-out as such; the server's requests to
// renew are answered through the cloud client's one renewal, so that the server, which never
// holds the refresh token, cannot change Velmora's pair behind its back. A pair of another
// service than the server's is never handed: the server is told "other-service" instead. Lines:
// down "token <access token> <sign-in>" (the pair's {"service", "account_id", "account_email"} as
// far as known, so the server never sends a request again under another sign-in), "signed-out", "refused <code>" (the
// renewal was refused for good), "renewal-failed <code>" (it failed for now; the sign-in stands), "other-service"; up
// "renew <refused access token>".
#include "core/line_channel.h"
#include "core/mcp_state.h"
#include "secure/tokens.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::mcp {

// Whether a pair may go to a server started against `base_url`: one of that service, as
// `same_sign_in` tells services apart (a pair whose service is not known goes with any).
bool pair_of_service(const secure::Tokens& tokens, std::string_view base_url);

class SignInChannel {
public:
    // Takes the socket `fd`; `base_url` is the cloud service's, as the server was given it
    // (trailing "/" removed).
    SignInChannel(int fd, McpState& state, pid_t pid, std::string base_url);
    ~SignInChannel();
    SignInChannel(const SignInChannel&) = delete;
    SignInChannel& operator=(const SignInChannel&) = delete;

    int fd() const { return channel_.fd(); }
    // Hands over the pair now stored (none: signed out). Never waits.
    void hand(const std::optional<secure::Tokens>& tokens);
    // Reads what the server sent (one read) and answers its requests; false once its end closed.
    // Only the server's monitor reads.
    bool serve();

private:
    void hand_pair(const secure::Tokens& tokens);
    void answer_renewal(const std::string& refused);
    // Sends one line, after which the server lacks `then` (unchanged when none). A line that
    // cannot go leaves the server needing a restart, and nothing more is sent.
    void send(const std::string& line, std::optional<McpState::Needs> then);

    LineChannel channel_;
    McpState& state_;
    const pid_t pid_;
    const std::string base_url_;
    std::mutex sending_;
    bool broken_ = false;
};

}  // namespace velmora::mcp
