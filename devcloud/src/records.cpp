/*
 * Builds record ids by advancing the caller's counter and padding it to at least four digits, so a
 * counter at 41 with prefix "job" gives "job_0042".
 */
#include "records.h"

#include <cstdio>

namespace devcloud {

std::string next_id(const char* prefix, int64_t& counter) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s_%04lld", prefix, static_cast<long long>(++counter));
    return buf;
}

}  // namespace devcloud
