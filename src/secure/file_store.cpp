/*
 * Keeps a secret as the whole content of one file, read back byte for byte; a file that cannot be
 * opened reads as no secret.
 */
#include "core/app_error.h"
#include "core/atomic_file.h"
#include "secure/tokens.h"

#include <fstream>
#include <sstream>

namespace velmora::secure::file_store {

std::optional<std::string> read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void write(const std::filesystem::path& file, const std::string& secret) {
    // The path stays empty until configure has set it.
    if (file.empty()) throw AppError("E_KEYRING", "token store is not configured");
    try {
        // Mode 0600 gives access to the owner alone.
        write_file_atomically(file, secret, 0600);
    } catch (const AppError& e) { throw AppError("E_KEYRING", e.detail()); }
}

void erase(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}
}  // namespace velmora::secure::file_store
