/*
 * Binds the names of the account, usage and estimate commands to the functions that carry them
 * out. Each adapter reads its arguments by key, passes them on with the application state and
 * returns the JSON it gets back. Defaults are not filled in here: an optional argument travels on
 * unset, and the called function decides what that means.
 */
#include "commands/auth/auth.h"
#include "commands/command_tables.h"

namespace velmora {

namespace {
const CommandSpec kCommands[] = {
    {"auth_login",
     [](const Call& c) -> OJson {
         auto email = c.arg<std::string>("email");
         auto password = c.arg<std::string>("password");
         return auth_login(c.app(), email, password);
     }},
    {"auth_register",
     [](const Call& c) -> OJson {
         auto email = c.arg<std::string>("email");
         auto password = c.arg<std::string>("password");
         // Left unset when not given; auth_register then sends an empty nickname.
         auto nickname = c.opt<std::string>("nickname");
         return auth_register(c.app(), email, password, nickname);
     }},
    {"auth_status", [](const Call& c) -> OJson { return auth_status(c.app()); }},
    {"auth_logout", [](const Call& c) -> OJson { return auth_logout(c.app()); }},
    {"auth_forgot",
     [](const Call& c) -> OJson {
         auto email = c.arg<std::string>("email");
         return auth_forgot(c.app(), email);
     }},
    {"auth_reset",
     [](const Call& c) -> OJson {
         auto email = c.arg<std::string>("email");
         auto code = c.arg<std::string>("code");
         // The key is camelCase, while the service receives the value as "new_password".
         auto new_password = c.arg<std::string>("newPassword");
         return auth_reset(c.app(), email, code, new_password);
     }},
    {"ai_usage_summary",
     [](const Call& c) -> OJson {
         // Unset means 30 days, chosen in ai_usage_summary.
         auto days = c.opt<int64_t>("days");
         return ai_usage_summary(c.app(), days);
     }},
    {"ai_estimate",
     [](const Call& c) -> OJson {
         auto kind = c.arg<std::string>("kind");
         // Only the kind is required. The measures that apply differ by kind, so each may be left
         // out by itself.
         auto duration_s = c.opt<int64_t>("durationS");
         auto resolution = c.opt<std::string>("resolution");
         auto n = c.opt<int64_t>("n");
         auto chars = c.opt<int64_t>("chars");
         auto quality = c.opt<std::string>("quality");
         return ai_estimate(c.app(), kind, duration_s, resolution, n, chars, quality);
     }},
};
}  // namespace

// The view points into this file's static array and owns nothing.
std::span<const CommandSpec> command_tables::auth() { return kCommands; }

}  // namespace velmora
