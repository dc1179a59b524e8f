#pragma once
#include "core/json.h"
#include "secure/tokens.h"

namespace velmora::cloud {
// "tokens"."access_token" and "tokens"."refresh_token" of a sign-in or renewal reply; a
// missing member or one that is not text reads as the empty text.
secure::Tokens tokens_in_reply(const Json& reply);
}  // namespace velmora::cloud
