/*
 * Limits the threads a program can start, in one of two ways. The cap on a user's processes comes
 * from the launcher, before the program starts; the cap on address space is set from outside on
 * the running process. Steps that the chosen limit does not need do nothing.
 */
#include "support/thread_limits.h"

#include "support/own_user.h"

#include <fstream>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace velmora {

namespace {
constexpr rlim_t kUserProcesses = 300;
constexpr rlim_t kSpareAddressSpace = rlim_t{64} << 20;

// A "VmSize:" line of /proc/<pid>/status, in bytes.
rlim_t mapped_bytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
    throw std::runtime_error("no address space size for process " + std::to_string(pid));
}

void set_limit(pid_t pid, decltype(RLIMIT_AS) resource, rlim_t value) {
    // Soft and hard get the same value, so an unprivileged process cannot raise it again.
    const rlimit limit{value, value};
    if (::prlimit(pid, resource, &limit, nullptr) != 0)
        throw std::runtime_error("cannot limit process " + std::to_string(pid));
}
}  // namespace

const char* name_of(ThreadLimit limit) { return limit == ThreadLimit::AddressSpace ? "AddressSpace" : "UserProcesses"; }

std::string why_not_imposable(ThreadLimit limit) {
    return limit == ThreadLimit::UserProcesses ? own_user::why_unavailable() : "";
}

std::vector<std::string> launcher_for(ThreadLimit limit) {
    if (limit != ThreadLimit::UserProcesses) return {};
    return own_user::launcher(static_cast<int>(kUserProcesses));
}

void hand_over(const std::filesystem::path& dir, ThreadLimit limit) {
    if (limit == ThreadLimit::UserProcesses) own_user::hand_over(dir);
}

void impose(ThreadLimit limit, pid_t pid) {
    // The limit counts what is mapped already, so the spare room is added to the present size:
    // "VmSize: 20480 kB" gives 20971520 + 67108864 = 88080384 bytes.
    if (limit == ThreadLimit::AddressSpace) set_limit(pid, RLIMIT_AS, mapped_bytes(pid) + kSpareAddressSpace);
}

bool still_running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // "pid (name) state ...": the name may hold spaces and parentheses, the state follows the last ')'.
    const size_t close = line.rfind(')');
    // A zombie (Z) keeps its entry in /proc until it is reaped, so finding the entry is not
    // enough.
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

}  // namespace velmora
