#pragma once
#include <httplib.h>

namespace devcloud {

// cpp-httplib hands handlers no socket. The accepted socket is found among the process's open
// descriptors by its two endpoints and shut down, so the client gets no reply at all; the
// library then fails to write and closes the descriptor itself (no descriptor-reuse race).
bool drop_connection(const httplib::Request& req);

}  // namespace devcloud
