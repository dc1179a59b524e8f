/*
 * Unpacks gzip bytes into a string, one 64 KiB buffer at a time, until zlib returns anything but
 * Z_OK.
 */
#include "shell/embedded_assets.h"

#include <zlib.h>

namespace velmora {

std::string embedded::inflate(std::string_view gzip_bytes) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
    inflateInit2(&z, 15 + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip_bytes.data()));
    z.avail_in = static_cast<uInt>(gzip_bytes.size());
    std::string out;
    char buffer[1 << 16];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = ::inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return out;
}

}  // namespace velmora
