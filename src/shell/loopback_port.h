#pragma once

namespace httplib {
class Server;
}

namespace velmora {

// Whether a server that shares no port could listen on 127.0.0.1:<port> right now, so a
// start on a taken port is refused before it opens anything.
bool loopback_port_free(int port);

// cpp-httplib's default socket options add SO_REUSEPORT, with which a second server binds a
// port that is taken and gets part of its connections; this server binds only a free port.
void refuse_port_sharing(httplib::Server& server);

}  // namespace velmora
