/*
 * Turns bytes from OpenSSL's random generator into hex text, plain or laid out as a UUID. When the
 * generator fails, both public functions throw std::runtime_error rather than return an id built
 * from the zeroed buffer.
 */
#include "random_ids.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <openssl/rand.h>
#include <stdexcept>

namespace mcp {
namespace {

template <size_t N>
std::array<unsigned char, N> random_bytes() {
    std::array<unsigned char, N> b{};
    if (RAND_bytes(b.data(), static_cast<int>(N)) != 1) throw std::runtime_error("no random bytes from the system");
    return b;
}

std::string hex(const unsigned char* data, size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // High half first: the byte 0xa3 becomes "a3".
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 0x0f]);
    }
    return out;
}

}  // namespace

std::string random_hex_id() {
    const auto b = random_bytes<16>();
    return hex(b.data(), b.size());
}

std::string new_uuid_v7() {
    auto b = random_bytes<16>();
    const auto ms = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    // Overwrites the first 48 bits with the time, highest byte first, so that text order follows
    // time: i = 0 shifts by 40, i = 5 by 0. Ids of the same millisecond fall in random order.
    for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned char>(ms >> (40 - 8 * i));
    b[6] = static_cast<unsigned char>(0x70 | (b[6] & 0x0f));  // version 7
    b[8] = static_cast<unsigned char>(0x80 | (b[8] & 0x3f));  // RFC 4122 variant
    const std::string h = hex(b.data(), b.size());
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

}  // namespace mcp
