/*
 * Appends JSON to one string as the calls arrive, with a stack of flags, one per open container,
 * deciding where commas go. Keys, values and opening brackets pass through separate() first, while
 * a closing bracket pops the stack. The caller must pair each begin with its end and follow each
 * key with one value.
 */
#include "core/json_writer.h"

#include "core/json.h"
#include "core/text.h"

#include <charconv>

namespace velmora {

namespace {
// The escapes ordered_json's dump uses; any other byte below 0x20 becomes \u00xx.
const char* short_escape(unsigned char c) {
    switch (c) {
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '\b':
        return "\\b";
    case '\f':
        return "\\f";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        return nullptr;
    }
}

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

void append_escaped(std::string& out, std::string_view s) {
    size_t run = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (!needs_escape(c)) continue;
        // For a"b the quote at index 1 flushes the a, its escape is written and run becomes 2, so
        // the append after the loop copies the b.
        out.append(s.substr(run, i - run));
        if (const char* e = short_escape(c)) {
            out += e;
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
        run = i + 1;
    }
    out.append(s.substr(run));
}
}  // namespace

// A value right after its key gets no comma, as the key has already settled that. In [1,2] the
// first value finds the flag false and sets it, so the second writes the comma.
void JsonWriter::separate() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (has_items_.empty()) return;
    if (has_items_.back()) out_ += ',';
    has_items_.back() = true;
}

void JsonWriter::open(char bracket) {
    separate();
    out_ += bracket;
    // Pushed only after separate(), which has to mark the enclosing container's flag and not the
    // new one's.
    has_items_.push_back(false);
}

void JsonWriter::close(char bracket) {
    out_ += bracket;
    has_items_.pop_back();
}

JsonWriter& JsonWriter::begin_object() {
    open('{');
    return *this;
}
JsonWriter& JsonWriter::end_object() {
    close('}');
    return *this;
}
JsonWriter& JsonWriter::begin_array() {
    open('[');
    return *this;
}
JsonWriter& JsonWriter::end_array() {
    close(']');
    return *this;
}

JsonWriter& JsonWriter::plain_key(std::string_view name) {
    separate();
    out_ += '"';
    out_ += name;
    out_ += "\":";
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view s) {
    separate();
    if (!text::is_valid_utf8(s)) {
        // Rare; the tree's dump already knows how to replace broken sequences.
        out_ += OJson(std::string(s)).dump(-1, ' ', false, OJson::error_handler_t::replace);
        return *this;
    }
    out_ += '"';
    append_escaped(out_, s);
    out_ += '"';
    return *this;
}

JsonWriter& JsonWriter::value(int64_t number) {
    separate();
    // The longest int64_t, -9223372036854775808, takes 20 characters, so to_chars does not run out
    // of room.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out_.append(digits, end);
    return *this;
}

JsonWriter& JsonWriter::value(std::nullptr_t) {
    separate();
    out_ += "null";
    return *this;
}

}  // namespace velmora
