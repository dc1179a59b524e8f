#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <webkit2/webkit2.h>

// Finishing a scheme request with a status, headers and a body.
namespace velmora::scheme_response {
using Headers = std::vector<std::pair<std::string, std::string>>;

// Takes ownership of `body`.
void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type, const Headers& headers,
            GInputStream* body, gint64 length);
void finish_text(WebKitURISchemeRequest* request, int status, const std::string& content_type, const Headers& headers,
                 std::string text);

// A request header, when present.
std::optional<std::string> header(WebKitURISchemeRequest* request, const char* name);
}  // namespace velmora::scheme_response
