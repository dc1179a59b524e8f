#pragma once
// A Secret Service that a program running as a user of its own (see own_user.h) can reach: a
// private D-Bus daemon that lets in clients of any user (the usual check that a client is the
// bus's own user needs an account in the password database, which that user has not) and an
// unlocked gnome-keyring on it. Both run as the test's user, so their threads count against no
// limit of the program's; both end when the object goes away.
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <memory>
#include <string>

namespace velmora {

class SharedKeyring {
public:
    SharedKeyring();  // throws std::runtime_error when the service does not come up
    // Why this machine cannot run one ("" when it can).
    static std::string why_unavailable();
    // The value of DBUS_SESSION_BUS_ADDRESS that reaches it.
    const std::string& bus_address() const { return address_; }

private:
    TempDir dir_;
    std::unique_ptr<ChildProcess> bus_;
    std::unique_ptr<ChildProcess> keyring_;
    std::string address_;
};

}  // namespace velmora
