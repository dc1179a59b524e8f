#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace devcloud::crypto {

std::string random_hex(size_t bytes);
// n decimal digits, leading zeros allowed.
std::string random_digits(size_t n);
std::string sha256_hex(std::string_view data);

// Standard alphabet, "=" padding.
std::string base64_encode(std::string_view bytes);
// Strict: standard alphabet, length a multiple of 4, closing "=" required; nullopt otherwise.
std::optional<std::string> base64_decode(std::string_view text);

// Salted PBKDF2-HMAC-SHA256; the result carries its own salt and iteration count.
std::string hash_password(std::string_view password);
bool verify_password(std::string_view password, std::string_view stored);

}  // namespace devcloud::crypto
