/*
 * Maps the outcome of a call to an HTTP-style status, content type and body, and supplies the
 * phrase for a status line. reply_for itself produces only 200, 400, 422 and 503; the other
 * phrases are for statuses set elsewhere.
 */
#include "shell/facilities/reply.h"

namespace velmora::channel {

Reply reply_for(Outcome outcome) {
    switch (outcome.kind) {
    case Outcome::Kind::Resolved:
        return {200, "application/json; charset=utf-8", std::move(outcome.body)};
    case Outcome::Kind::Failed:
        return {422, "application/json; charset=utf-8", std::move(outcome.body)};
    case Outcome::Kind::Refused:
        return {503, "text/plain; charset=utf-8", std::move(outcome.body)};
    case Outcome::Kind::Rejected:
        // Leaves the switch for the 400 below, which also gives the function a return value on
        // every path.
        break;
    }
    return {400, "text/plain; charset=utf-8", std::move(outcome.body)};
}

const char* reason_phrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 416:
        return "Range Not Satisfiable";
    case 422:
        return "Unprocessable Content";
    case 503:
        return "Service Unavailable";
    default:
        // Empty rather than null, so callers can print it unchecked.
        return "";
    }
}
}  // namespace velmora::channel
