#pragma once
// Registers routes on the HTTP server. Service routes pass through fault injection and the
// journal; control routes do neither. Every POST reads its own body so that a POST without
// Content-Length (an empty body) is answered at once instead of waiting for more bytes.
#include <functional>
#include <httplib.h>
#include <string>

namespace devcloud {

class Call;
class FaultInjector;
class Journal;

using Handler = std::function<void(Call&)>;

class Router {
public:
    Router(httplib::Server& server, FaultInjector& faults, Journal& journal)
        : server_(server), faults_(faults), journal_(journal) {}

    // Patterns are regular expressions over the decoded path, anchored at both ends.
    void get(const std::string& pattern, Handler h);
    void post(const std::string& pattern, Handler h);
    void control_get(const std::string& pattern, Handler h);
    void control_post(const std::string& pattern, Handler h);
    // Last: answers every other path with 404 "E_NOT_FOUND" (journaled and injectable too).
    void add_fallback();

private:
    void add(const std::string& method, const std::string& pattern, Handler h, bool traced);
    void run(Call& call, const Handler& h, bool traced);

    httplib::Server& server_;
    FaultInjector& faults_;
    Journal& journal_;
};

// Escapes a literal text for use inside a route pattern.
std::string regex_escape(const std::string& text);

}  // namespace devcloud
