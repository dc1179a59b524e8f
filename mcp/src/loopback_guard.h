#pragma once
// DNS-rebinding protection: a web page can make a browser send requests to this server under a
// foreign host name or from a foreign origin; only loopback names are accepted for either.
#include <string_view>

namespace mcp {

// "127.0.0.1", "localhost" or "[::1]", each with or without ":<port>".
bool is_loopback_host(std::string_view host);

// "http://" followed by a loopback host as above.
bool is_loopback_origin(std::string_view origin);

}  // namespace mcp
