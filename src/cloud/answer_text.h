#pragma once
#include <string>
#include <string_view>

// What a request met in place of an answer it could use, as one short neutral text that a task's
// row can show the director whatever their language.
namespace velmora::cloud {
// "HTTP 404: 404 page not found": the status and the start of the body (about 120 characters),
// its blanks collapsed; "HTTP 404" alone for an empty body.
std::string http_answer_text(long status, std::string_view body);
// "no answer: Empty reply from server": the transport's own words for a request nobody answered.
std::string no_answer_text(std::string_view transport_error);
}  // namespace velmora::cloud
