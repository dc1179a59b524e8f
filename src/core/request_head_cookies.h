#pragma once
// Reads the Cookie lines of a request head as they arrive, keeping only the cookies of one name.
// Cookies belong to a host whatever its port, so any local page can give the browser enough of
// them for 127.0.0.1 that every Cookie line it sends runs far past a header line's size. A
// server that reads only its own cookie takes a Cookie line as long as a browser sends while
// holding no more of it than one cookie at a time, and hands its parser each kept cookie on a
// Cookie line of its own (each within a line's size).
#include <cstddef>
#include <string>

namespace velmora::request_head {

// A browser keeps at most 180 cookies of 4 KiB (name and value) for a host, so the Cookie line
// it sends stays under 740 KiB; this leaves room to spare.
constexpr size_t kCookieLineBytes = size_t{1} << 20;

class CookieSieve {
public:
    explicit CookieSieve(std::string name) : name_(std::move(name)) {}

    // Sieves the bytes of `head` (a request's bytes so far, from the start of its head) past
    // those the last call saw. False when a Cookie line as sent, or one of its cookies, is past
    // its size.
    bool sieve(std::string& head);
    // The next request's head begins at the start of the bytes.
    void restart() { *this = CookieSieve(std::move(name_)); }

private:
    bool sieve_cookie(std::string& head, size_t end);

    std::string name_;
    size_t at_ = 0;             // the first byte not sieved yet
    bool request_line_ = true;  // at_ is within the request line
    bool in_cookies_ = false;   // at_ is within a Cookie line, past its name
    bool ended_ = false;        // the head's blank line has been passed
    size_t cookie_line_ = 0;    // bytes of the Cookie line being sieved, as sent
};

}  // namespace velmora::request_head
