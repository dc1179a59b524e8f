#pragma once
#include <string>
#include <string_view>

namespace export_ {
// Text made safe for an XML attribute: & < > and " become entities; apostrophes pass.
std::string xml_escape(std::string_view text);
}
