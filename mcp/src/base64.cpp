/*
 * Decodes Base64 text through OpenSSL's streaming decoder, giving either the full result or none.
 */
#include "base64.h"

#include <climits>
#include <memory>
#include <openssl/evp.h>

namespace mcp {

std::optional<std::string> base64_decode(std::string_view text) {
    // OpenSSL takes the length as an int, so a longer text would be cut by the cast below.
    if (text.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
    std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> ctx(EVP_ENCODE_CTX_new(), &EVP_ENCODE_CTX_free);
    if (!ctx) return std::nullopt;
    // An upper bound, trimmed at the end: 8 characters reserve 9 bytes and decode to at most 6.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    int n = 0, tail = 0;
    EVP_DecodeInit(ctx.get());
    // Only a negative result is an error; 0 means that the end of the data was seen.
    if (EVP_DecodeUpdate(ctx.get(), dst, &n, reinterpret_cast<const unsigned char*>(text.data()),
                         static_cast<int>(text.size())) < 0)
        return std::nullopt;
    // Final refuses a last group of fewer than four characters, that is unpadded text.
    if (EVP_DecodeFinal(ctx.get(), dst + n, &tail) != 1) return std::nullopt;
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

}  // namespace mcp
