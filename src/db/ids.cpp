#include "db/ids.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <openssl/rand.h>

namespace velmora::db {
namespace {
// RFC 9562 "fixed-length dedicated counter" method: 42 counter bits after the timestamp,
// reseeded randomly each new millisecond (top bit clear so it has room to grow) and
// incremented within one; when the clock stalls or goes back we keep the last timestamp.
struct Generator {
    std::mutex lock;
    uint64_t last_ms = 0;
    uint64_t counter = 0;  // 42 bits

    void next(uint64_t& ms_out, uint64_t& counter_out) {
        const uint64_t now = static_cast<uint64_t>(now_ms());
        std::lock_guard guard(lock);
        if (now > last_ms) {
            last_ms = now;
            uint64_t r = 0;
            RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r);
            counter = r & ((uint64_t{1} << 41) - 1);
        } else if (++counter >= (uint64_t{1} << 42)) {
            ++last_ms;  // counter overflow: borrow the next millisecond
            counter = 0;
        }
        ms_out = last_ms;
        counter_out = counter;
    }
};
Generator generator;
}  // namespace

std::string new_id() {
    uint64_t ms = 0, counter = 0;
    generator.next(ms, counter);
    unsigned char tail[4];
    RAND_bytes(tail, sizeof tail);

    unsigned char b[16];
    for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned char>(ms >> (40 - 8 * i));
    // version 7 + top 12 counter bits
    b[6] = static_cast<unsigned char>(0x70 | ((counter >> 38) & 0x0F));
    b[7] = static_cast<unsigned char>(counter >> 30);
    // variant 10 + next 6 counter bits
    b[8] = static_cast<unsigned char>(0x80 | ((counter >> 24) & 0x3F));
    b[9] = static_cast<unsigned char>(counter >> 16);
    b[10] = static_cast<unsigned char>(counter >> 8);
    b[11] = static_cast<unsigned char>(counter);
    for (int i = 0; i < 4; ++i) b[12 + i] = tail[i];

    char out[37];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}

bool looks_like_id(std::string_view text) {
    return text.size() == 36 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
           });
}

int64_t now_ms() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return ms < 0 ? 0 : ms;
}
}  // namespace velmora::db
