#include "core/request_head_cookies.h"

#include "core/request_head.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace velmora::request_head {

namespace {
constexpr std::string_view kCookieName = "cookie:";

// Whether `text` could still become, or already begins with, a Cookie line's name.
bool cookie_name_ahead(std::string_view text) {
    const size_t n = std::min(text.size(), kCookieName.size());
    return std::equal(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), kCookieName.begin(),
                      [](char given, char lower) { return std::tolower(static_cast<unsigned char>(given)) == lower; });
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blank = " \t\r";
    const size_t first = text.find_first_not_of(blank);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}
}  // namespace

bool CookieSieve::sieve(std::string& head) {
    while (!ended_) {
        if (in_cookies_) {
            const size_t end = head.find_first_of(";\n", at_);
            if (end == std::string::npos)
                return head.size() - at_ <= kLineBytes && cookie_line_ + (head.size() - at_) <= kCookieLineBytes;
            if (!sieve_cookie(head, end)) return false;
            continue;
        }
        const std::string_view rest = std::string_view(head).substr(at_);
        if (!request_line_ && cookie_name_ahead(rest)) {
            if (rest.size() < kCookieName.size()) return true;  // not yet told apart from another name
            head.erase(at_, kCookieName.size());
            in_cookies_ = true;
            cookie_line_ = kCookieName.size();
            continue;
        }
        const size_t newline = rest.find('\n');
        if (newline == std::string_view::npos) return true;  // the head's own sizes hold this line
        // As the library reads it: a bare newline ends nothing.
        ended_ = !request_line_ && rest.starts_with("\r\n");
        request_line_ = false;
        at_ += newline + 1;
    }
    return true;
}

// Replaces the cookie from at_ to `end` (its ';', or the newline that ends the line) with a
// Cookie line of its own when it is named name_, else with nothing.
bool CookieSieve::sieve_cookie(std::string& head, size_t end) {
    cookie_line_ += end + 1 - at_;
    if (cookie_line_ > kCookieLineBytes || end - at_ > kLineBytes) return false;
    const std::string_view cookie = trimmed(std::string_view(head).substr(at_, end - at_));
    const bool kept = cookie.size() > name_.size() && cookie.starts_with(name_) && cookie[name_.size()] == '=';
    const std::string line = kept ? "Cookie: " + std::string(cookie) + "\r\n" : "";
    in_cookies_ = head[end] == ';';
    head.replace(at_, end + 1 - at_, line);
    at_ += line.size();
    return true;
}

}  // namespace velmora::request_head
