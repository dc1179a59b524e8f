#pragma once
// The JSON a floor writes by hand from its rows: the compact text the program's answers use
// (the same escapes, nothing else), appended to one string as the rows are read.
#include <SQLiteCpp/Statement.h>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::bench::plain_json {
inline void text(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

inline void integer(std::string& out, int64_t n) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// `"name":` then the column's value: its text, its integer, or null.
inline void member(std::string& out, const char* name, const SQLite::Column& column) {
    out += '"';
    out += name;
    out += "\":";
    if (column.isNull()) out += "null";
    else if (column.isInteger()) integer(out, column.getInt64());
    else
        text(out, std::string_view(static_cast<const char*>(column.getBlob()), static_cast<size_t>(column.getBytes())));
}

// The current row's columns in order as members named `names`, comma-separated, no braces.
template <size_t N>
void members(std::string& out, SQLite::Statement& row, const char* const (&names)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (i) out += ',';
        member(out, names[i], row.getColumn(static_cast<int>(i)));
    }
}
}  // namespace velmora::bench::plain_json
