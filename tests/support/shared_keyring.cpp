#include "support/shared_keyring.h"

#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {

namespace {
constexpr const char* kBusDaemon = "/usr/bin/dbus-daemon";
constexpr const char* kKeyringDaemon = "/usr/bin/gnome-keyring-daemon";
constexpr const char* kGdbus = "/usr/bin/gdbus";

std::string bus_config(const std::filesystem::path& socket) {
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" +
           socket.string() + R"(</listen>
  <auth>ANONYMOUS</auth>
  <allow_anonymous/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}
}  // namespace

std::string SharedKeyring::why_unavailable() {
    for (const char* program : {kBusDaemon, kKeyringDaemon, kGdbus})
        if (::access(program, X_OK) != 0) return std::string("no ") + program;
    return "";
}

SharedKeyring::SharedKeyring() {
    // Other users reach the bus's socket through this directory, and nothing else in it.
    ::chmod(dir_.path().c_str(), 0711);
    // The daemon insists that its own directory is its owner's alone.
    std::filesystem::create_directory(dir_ / "keyring");
    std::filesystem::permissions(dir_ / "keyring", std::filesystem::perms::owner_all);
    std::ofstream(dir_ / "bus.conf") << bus_config(dir_ / "bus");
    bus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{kBusDaemon, "--config-file=" + (dir_ / "bus.conf").string(), "--nofork",
                                 "--print-address=1"},
        std::vector<std::string>{});
    address_ = bus_->first_line();
    if (address_.empty()) throw std::runtime_error("the private bus did not start");
    const std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=" + address_,
                                          "XDG_DATA_HOME=" + (dir_ / "keyring").string()};
    // Unlocked with the password it reads; its files stay in the directory.
    keyring_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{kKeyringDaemon, "--foreground", "--unlock", "--components=secrets",
                                 "--control-directory=" + (dir_ / "keyring").string()},
        env, "velmora-test-keyring");
    // Clients come once the daemon owns the service's name.
    ChildProcess wait({kGdbus, "wait", "--session", "--timeout", "20", "org.freedesktop.secrets"}, env);
    const int status = wait.wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the keyring did not come up");
}

}  // namespace velmora
