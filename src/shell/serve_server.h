#pragma once
#include "app/dispatcher.h"

#include <memory>
#include <string>

namespace velmora {

// `velmora serve`: the dispatcher, the events and the embedded front end over loopback
// HTTP. Access needs the session cookie (named after the port) traded for the printed token
// and a loopback Host header; command posts also carry the page's key (handed over by the trade, in the fragment
// of the address it redirects to) in the "X-Velmora-Ipc" header, and the event stream in its
// "key" parameter.
class ServeServer {
public:
    ServeServer(const Dispatcher& dispatcher, std::string token);
    ~ServeServer();
    // Binds 127.0.0.1 (port 0: any free port); returns the bound port, -1 on failure.
    int bind(int port);
    void listen();  // blocks until stop()
    void stop();
    std::string url() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A fresh random token for the printed URL.
std::string make_session_token();

}  // namespace velmora
