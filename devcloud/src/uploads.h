#pragma once
// Uploaded files: stored by id in the data directory, served back at a URL that carries the
// client's file name (percent-encoded) for its extension and readability.
#include "records.h"

#include <string>

namespace devcloud {

std::string upload_url(const std::string& origin, const Upload& u);
// The upload a URL returned by the service points at, or nullptr.
const Upload* upload_for_url(const State& st, const std::string& origin, const std::string& url);
// Last path component, without control characters; "file" when nothing is left.
std::string clean_file_name(const std::string& name);
std::string percent_encode(const std::string& text);

}  // namespace devcloud
