// Build-time tool: writes a C++ source holding every file of a directory gzip-compressed,
// with its MIME type, for the executable to serve without touching the disk.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;

// Compresses the whole input with a single deflate call, so the output buffer must be large enough
// for Z_FINISH to complete in one go.
static std::string gzip(const std::string& data) {
    z_stream z{};
    // Window bits of 15 plus 16 ask zlib for a gzip header and trailer instead of its own wrapper.
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // The bound depends on the level and window set above, so it is taken after deflateInit2.
    std::string out(deflateBound(&z, data.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Expects the extension with its dot and matches case exactly: ".png" gives image/png, while
// ".PNG" falls through to application/octet-stream.
static std::string mime(const std::string& ext) {
    static const std::map<std::string, std::string> table = {{".html", "text/html; charset=utf-8"},
                                                             {".js", "text/javascript; charset=utf-8"},
                                                             {".mjs", "text/javascript; charset=utf-8"},
                                                             {".css", "text/css; charset=utf-8"},
                                                             {".json", "application/json; charset=utf-8"},
                                                             {".svg", "image/svg+xml"},
                                                             {".png", "image/png"},
                                                             {".jpg", "image/jpeg"},
                                                             {".jpeg", "image/jpeg"},
                                                             {".webp", "image/webp"},
                                                             {".ico", "image/x-icon"},
                                                             {".woff", "font/woff"},
                                                             {".woff2", "font/woff2"},
                                                             {".ttf", "font/ttf"},
                                                             {".txt", "text/plain; charset=utf-8"},
                                                             {".wasm", "application/wasm"}};
    auto it = table.find(ext);
    return it == table.end() ? "application/octet-stream" : it->second;
}

// Writes each byte as a three-digit octal escape, so 0x1f 0x8b becomes \037\213. An octal escape
// ends after three digits, so no byte can run into the next, as hex escapes would.
static std::string literal(const std::string& bytes) {
    std::string out = "\"";
    size_t column = 0;
    // Unsigned, because a signed char of 0x80 or more would be widened to a negative int and print
    // far more than three digits.
    for (unsigned char c : bytes) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\%03o", c);
        out += buf;
        // Splits the text into adjacent literals, which the compiler joins again; 4096 bytes make
        // a line of about 16 KB.
        if (++column % 4096 == 0) out += "\"\n\"";
    }
    return out + "\"";
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: embed_assets <dir> <out.cpp>\n";
        return 2;
    }
    const fs::path dir = argv[1];
    std::vector<fs::path> files;
    if (fs::is_directory(dir))
        for (auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) files.push_back(e.path());
    // Directory iteration has no fixed order; sorting makes the same files give the same text,
    // which the comparison at the end relies on.
    std::sort(files.begin(), files.end());

    std::ostringstream src;
    src << "#include \"shell/embedded_assets.h\"\n#include <string_view>\n#include <utility>\n\n"
        << "namespace {\nusing namespace std::literals;\nstruct Entry { std::string_view path, mime, bytes; };\n"
        << "const Entry kEntries[] = {\n";
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), {});
        // The lookup key is the path below dir with forward slashes: dir/js/app.js becomes
        // /js/app.js.
        const std::string web = "/" + fs::relative(f, dir).generic_string();
        const std::string packed = gzip(data);
        // The size is passed explicitly because compressed data contains zero bytes, and a
        // string_view built from the pointer alone would stop at the first.
        src << "  {\"" << web << "\"sv, \"" << mime(f.extension().string()) << "\"sv, std::string_view("
            << literal(packed) << ", " << packed.size() << ")},\n";
    }
    // The empty last entry keeps the array valid when there are no files; find skips it by its
    // empty path.
    src << "  {\"\"sv, \"\"sv, \"\"sv}\n};\n}  // namespace\n\n"
        << "std::optional<velmora::EmbeddedAsset> velmora::embedded::find(std::string_view path) {\n"
        << "  if (path == \"/\") path = \"/index.html\";\n"
        << "  for (const auto& e : kEntries)\n"
        << "    if (!e.path.empty() && e.path == path) return velmora::EmbeddedAsset{e.bytes, e.mime};\n"
        << "  return std::nullopt;\n}\n";
    const fs::path out = argv[2];
    const std::string text = src.str();
    std::ifstream old(out, std::ios::binary);
    const std::string previous((std::istreambuf_iterator<char>(old)), {});
    // Leaves an unchanged output untouched, so its timestamp does not trigger a recompile. A
    // missing output reads as empty and is therefore written.
    if (previous != text) std::ofstream(out, std::ios::binary) << text;
    return 0;
}
