/*
 * Produces signing material by running external programs. Everything that signs or packages goes
 * through run(), which turns a failed start or a failing exit into an exception, so a test stops
 * at the broken step. Keys and signatures stay on disk as the tool wrote them, and base64 is
 * applied when they are read back.
 */
#include "release_kit.h"

#include "cloud/base64.h"

#include <fstream>
#include <glib.h>
#include <sstream>
#include <stdexcept>

namespace velmora {

namespace fs = std::filesystem;

namespace release_kit {

std::string run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The spawn call wants a null-terminated array of mutable pointers; they point into argv's
    // strings, which outlive the call.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    gchar *out = nullptr, *err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    // A false result means the program never started, for example because it is not on the PATH. A
    // program that ran and failed is caught below through its wait status.
    if (!g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &status,
                      &error)) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error(argv[0] + ": " + message);
    }
    std::string output = out ? out : "", errors = err ? err : "";
    g_free(out);
    g_free(err);
    if (!g_spawn_check_wait_status(status, nullptr)) throw std::runtime_error(argv[0] + " failed: " + errors);
    return output;
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    // A file that cannot be opened gives an empty string, not an exception.
    s << in.rdbuf();
    return s.str();
}

std::string base64(const std::string& bytes) { return cloud::base64_encode(bytes); }

std::string KeyPair::public_base64() const { return base64(read_file(pub)); }

KeyPair make_key_pair(const fs::path& dir, const std::string& name) {
    KeyPair key{dir / (name + ".key"), dir / (name + ".pub")};
    // -W makes a key without a password, so later signing runs need no prompt.
    run({"minisign", "-G", "-W", "-p", key.pub.string(), "-s", key.secret.string()});
    return key;
}

std::string sign(const KeyPair& key, const fs::path& file, const std::string& trusted_comment) {
    const fs::path sig = file.string() + ".minisig";
    run({"minisign", "-S", "-s", key.secret.string(), "-m", file.string(), "-x", sig.string(), "-t", trusted_comment});
    return base64(read_file(sig));
}

void make_release(const std::string& version, const fs::path& app_dir, const KeyPair& key, const fs::path& out,
                  const std::string& notes) {
    const fs::path script = fs::path(VELMORA_SOURCE_DIR) / "scripts" / "make-release";
    run({script.string(), "--version", version, "--app-dir", app_dir.string(), "--key", key.secret.string(), "--out",
         out.string(), "--notes", notes});
}
}  // namespace release_kit

}  // namespace velmora
