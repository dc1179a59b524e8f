#pragma once
#include <string>
#include <sys/types.h>

namespace velmora {

// A private X display (Xvfb) and D-Bus session bus for the window tests, with the
// environment WebKitGTK needs to render there in software. Everything started is stopped
// when the object goes away.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    const std::string& name() const { return display_; }  // ":N"

private:
    pid_t xvfb_ = -1;
    pid_t bus_ = -1;
    std::string display_;
};

}  // namespace velmora
