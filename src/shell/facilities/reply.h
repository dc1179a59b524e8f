#pragma once
#include "app/dispatcher.h"

#include <string>

namespace velmora::channel {

// How the command channel answers a call, the same over the desktop's "ipc" scheme and over
// `velmora serve`: 200 with the JSON result, 422 with the {"code","detail"} failure, 400 with
// the plain text of a dispatch failure, 503 with the plain text of a call refused before it ran.
struct Reply {
    int status;
    const char* content_type;  // with charset=utf-8: without it non-ASCII text arrives garbled
    std::string body;
};

Reply reply_for(Outcome outcome);  // takes over the body: a list answer is not copied
const char* reason_phrase(int status);
}  // namespace velmora::channel
