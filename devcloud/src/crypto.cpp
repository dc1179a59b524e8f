/*
 * Wraps OpenSSL for random text, hashes, Base64 and password storage. Binary results leave as
 * lower-case hex or Base64 text. A failing random source or key derivation throws, while malformed
 * input to decoding or verification gives nullopt or false. hash_password and verify_password
 * share pbkdf2_hex, so both must keep feeding it the same form of salt.
 */
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <stdexcept>
#include <vector>

namespace devcloud::crypto {
namespace {

// Used for new hashes only; a stored hash is checked with the count it carries, so this can change
// without breaking old ones.
constexpr int kPbkdf2Iterations = 60'000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

std::string to_hex(const unsigned char* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // High half first: byte 0xAF becomes "af".
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 15]);
    }
    return out;
}

std::vector<unsigned char> random_bytes(size_t n) {
    std::vector<unsigned char> buf(n);
    if (n && RAND_bytes(buf.data(), static_cast<int>(n)) != 1) throw std::runtime_error("random source failed");
    return buf;
}

// The salt goes in as its hex characters, not as the bytes they spell. Decoding it first would
// make every stored hash fail to match.
std::string pbkdf2_hex(std::string_view password, std::string_view salt_hex, int iterations) {
    unsigned char out[kHashBytes];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt_hex.data()), static_cast<int>(salt_hex.size()),
                          iterations, EVP_sha256(), kHashBytes, out) != 1)
        throw std::runtime_error("password hashing failed");
    return to_hex(out, kHashBytes);
}

}  // namespace

std::string random_hex(size_t bytes) {
    auto buf = random_bytes(bytes);
    return to_hex(buf.data(), buf.size());
}

// Draws n bytes per round and repeats until rejected ones are made up. 250 is 25 * 10, so 25 byte
// values lead to each digit; 249 gives 9.
std::string random_digits(size_t n) {
    std::string out;
    while (out.size() < n) {
        // Reject bytes >= 250 so every digit is equally likely.
        for (unsigned char b : random_bytes(n))
            if (b < 250 && out.size() < n) out.push_back(static_cast<char>('0' + b % 10));
    }
    return out;
}

std::string sha256_hex(std::string_view data) {
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md);
    return to_hex(md, sizeof md);
}

std::string base64_encode(std::string_view bytes) {
    // Four characters per started group of three bytes: 4 bytes give 4 * (6 / 3) = 8.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t pad = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (c == '=') {
            if (i + 2 < text.size()) return std::nullopt;  // "=" only in the last two places
            ++pad;
        } else if (!alpha || pad) {
            return std::nullopt;
        }
    }
    std::string out(3 * (text.size() / 4), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes: "QQ==" yields 3, and taking off the two pads
    // leaves 1.
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

std::string hash_password(std::string_view password) {
    std::string salt = random_hex(kSaltBytes);
    return "pbkdf2-sha256$" + std::to_string(kPbkdf2Iterations) + "$" + salt + "$" +
           pbkdf2_hex(password, salt, kPbkdf2Iterations);
}

bool verify_password(std::string_view password, std::string_view stored) {
    // pbkdf2-sha256$<iterations>$<salt>$<hash>
    auto a = stored.find('$');
    // With no "$" at all, a + 1 wraps to 0 and the search fails again, so checking all three
    // positions afterwards is enough.
    auto b = stored.find('$', a + 1);
    auto c = stored.find('$', b + 1);
    if (a == std::string_view::npos || b == std::string_view::npos || c == std::string_view::npos) return false;
    int iterations = 0;
    try {
        iterations = std::stoi(std::string(stored.substr(a + 1, b - a - 1)));
    } catch (const std::exception&) { return false; }
    if (iterations <= 0) return false;
    std::string expected(stored.substr(c + 1));
    std::string actual = pbkdf2_hex(password, stored.substr(b + 1, c - b - 1), iterations);
    // CRYPTO_memcmp takes the same time wherever the texts differ; it needs equal lengths, hence
    // the size check first.
    return expected.size() == actual.size() && CRYPTO_memcmp(expected.data(), actual.data(), actual.size()) == 0;
}

}  // namespace devcloud::crypto
