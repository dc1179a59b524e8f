#pragma once
#include <string>

namespace devcloud {

// The content type a served file gets, from its name's extension (any case).
std::string content_type_for(const std::string& file_name);

}  // namespace devcloud
