#pragma once
#include <span>
#include <string>
#include <string_view>

namespace velmora::navigation {

enum class Decision {
    Allow,           // stays in the web view: the application's own origin
    OpenExternally,  // a link the user followed to http(s), mailto or tel: the system handler
    Refuse,          // anything else
};

// Where a navigation of the web view may go. `origins` are the application's own
// ("velmora://localhost", and the development server in development builds);
// `user_followed_link` is true for a link click or another user gesture.
Decision decide(std::string_view uri, bool user_followed_link, std::span<const std::string> origins);

// The "scheme://host[:port]" origin of a URI; empty when it has none.
std::string origin_of(std::string_view uri);
}  // namespace velmora::navigation
