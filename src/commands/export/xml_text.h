#pragma once
#include <string>
#include <string_view>

namespace velmora::export_ {
// Text made safe for an XML attribute: & < > and " become entities, apostrophes pass, and the
// characters XML 1.0 does not allow (control characters but tab and line breaks, U+FFFE,
// U+FFFF) are dropped; bytes that are not UTF-8 become U+FFFD.
std::string xml_escape(std::string_view text);
}  // namespace velmora::export_
