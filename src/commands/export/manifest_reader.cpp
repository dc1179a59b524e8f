#include "commands/export/package_manifest.h"
#include "core/field_limits.h"
#include "core/json.h"

#include <bitset>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace velmora::export_ {
namespace {
// Objects and arrays nest at most this deep, the package object being the first level.
constexpr size_t kMaxDepth = 127;
// One character of a text takes at most this many bytes of JSON: an escaped surrogate pair.
constexpr uint64_t kBytesPerChar = 12;
// Beyond its texts a record holds keys, numbers, white space and members the format does not
// know; the document holds a little text between its records.
constexpr uint64_t kRecordOverhead = uint64_t{1} << 20;
constexpr uint64_t kBetweenRecords = uint64_t{1} << 20;
constexpr size_t kFormat = 0, kExportedAt = 1, kFirstTable = 2;

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
using field_t = std::remove_cvref_t<T>;

template <class T>
constexpr bool is_text = std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>;

// The bytes one record of type R may take in "data.json".
template <class R>
uint64_t record_bytes() {
    uint64_t bytes = kRecordOverhead;
    for_each_column<R>([&](const auto& c) {
        if constexpr (is_text<field_t<decltype(R{}.*(c.member))>>)
            bytes += kBytesPerChar * field_limits::chars_for(c.name);
    });
    return bytes;
}

// A value that is neither an object nor an array, as the parser reported it.
struct Scalar {
    enum Kind { null, boolean, integer, big, real, text } kind;
    int64_t integer_value = 0;
    uint64_t big_value = 0;  // beyond the signed 64-bit range
    double real_value = 0;
    std::string* text_value = nullptr;
};

// Copied into the field's own buffer, not moved: the parser keeps its buffer and the record
// its own at the size of the longest text so far, instead of growing new ones for each text.
bool read_value(const Scalar& v, std::string& out) {
    if (v.kind != Scalar::text) return false;
    out.assign(*v.text_value);
    return true;
}

// Integers only: a fraction or an exponent (3.0, 1e2) is refused, and so is text.
bool read_value(const Scalar& v, int64_t& out) {
    if (v.kind != Scalar::integer) return false;
    out = v.integer_value;
    return true;
}

bool read_value(const Scalar& v, double& out) {
    switch (v.kind) {
    case Scalar::integer:
        out = static_cast<double>(v.integer_value);
        return true;
    case Scalar::big:
        out = static_cast<double>(v.big_value);
        return true;
    case Scalar::real:
        out = v.real_value;
        return true;
    default:
        return false;
    }
}

template <class T>
bool read_value(const Scalar& v, std::optional<T>& out) {
    if (v.kind == Scalar::null) {
        out.reset();
        return true;
    }
    if (!out) out.emplace();
    return read_value(v, *out);
}

template <class R>
constexpr size_t kColumns = std::tuple_size_v<decltype(TableOf<R>::columns)>;
using ColumnSet = std::bitset<32>;
// Every table's columns fit in a ColumnSet.
static_assert([]<size_t... I>(std::index_sequence<I...>) {
    return ((kColumns<std::variant_alternative_t<I, AnyRecord>> <= 32) && ...);
}(std::make_index_sequence<kTables>()));

template <class R>
std::optional<size_t> column_index(std::string_view name) {
    std::optional<size_t> found;
    size_t i = 0;
    for_each_column<R>([&](const auto& c) {
        if (name == c.name) found = i;
        ++i;
    });
    return found;
}

template <class R>
bool set_column(R& record, size_t index, const Scalar& value) {
    bool ok = false;
    size_t i = 0;
    for_each_column<R>([&](const auto& c) {
        if (i++ == index) ok = read_value(value, record.*(c.member));
    });
    return ok;
}

// Whether every column that allows no null was given; one that allows it and was not given
// reads as null.
template <class R>
bool complete(R& record, const ColumnSet& given) {
    bool ok = true;
    size_t i = 0;
    for_each_column<R>([&](const auto& c) {
        auto& field = record.*(c.member);
        if constexpr (is_optional<field_t<decltype(field)>>::value) {
            if (!given[i]) field.reset();
        } else if (!given[i]) {
            ok = false;
        }
        ++i;
    });
    return ok;
}

// One record of each table, read into again and again.
std::array<AnyRecord, kTables> one_of_each() {
    return [&]<size_t... I>(std::index_sequence<I...>) {
        return std::array<AnyRecord, kTables>{AnyRecord(std::in_place_index<I>)...};
    }
    (std::make_index_sequence<kTables>{});
}

[[noreturn]] void bad() { throw BadManifest{}; }

// The parser's events, turned into records one at a time.
class ManifestSax {
public:
    ManifestSax(ManifestInput& input, const std::function<void(AnyRecord&)>& visit) : input_(input), visit_(visit) {
        input_.allow(kBetweenRecords, kOutsideRecords);
    }

    bool null() { return scalar({Scalar::null}); }
    bool boolean(bool) { return scalar({Scalar::boolean}); }
    bool number_integer(int64_t v) { return scalar({Scalar::integer, v}); }
    bool number_unsigned(uint64_t v) {
        if (v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return scalar({Scalar::integer, static_cast<int64_t>(v)});
        return scalar({Scalar::big, 0, v});
    }
    bool number_float(double v, const std::string&) { return scalar({Scalar::real, 0, 0, v}); }
    bool string(std::string& v) { return scalar({Scalar::text, 0, 0, 0, &v}); }
    bool binary(Json::binary_t&) { bad(); }

    bool start_object(size_t) { return open(true); }
    bool start_array(size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& name) {
        Level& top = stack_.back();
        if (top.kind == Level::skip) return true;
        std::optional<size_t> slot;
        if (top.kind == Level::package) {
            for (size_t i = 0; i < kManifestMembers.size(); ++i)
                if (name == kManifestMembers[i]) slot = i;
        } else {
            slot = std::visit([&](const auto& r) { return column_index<field_t<decltype(r)>>(name); }, *record_);
        }
        if (slot) {
            if (top.given[*slot]) bad();  // a known key given twice
            top.given[*slot] = true;
        }
        top.slot = slot;
        return true;
    }

    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { bad(); }

    const ManifestHead& head() const { return head_; }

private:
    struct Level {
        enum Kind { package, list, record, skip };
        Level(Kind k, bool object, size_t of_table = 0) : kind(k), is_object(object), table(of_table) {}

        Kind kind;
        bool is_object;
        size_t table;                // of a list or record
        size_t count = 0;            // values read in an array
        std::optional<size_t> slot;  // what the next value fills; none: skipped
        ColumnSet given;             // known keys read in an object
    };

    // What the next value fills: a member of the package, a column, or nothing (skipped).
    std::optional<size_t> next_slot() {
        Level& top = stack_.back();
        if (top.is_object) return top.slot;
        return top.count++;
    }

    bool scalar(const Scalar& value) {
        if (stack_.empty()) bad();  // the document must be a package
        const Level::Kind kind = stack_.back().kind;
        if (kind == Level::skip) return true;
        if (kind == Level::list) bad();
        const auto slot = next_slot();
        if (!slot) return true;
        if (kind == Level::package) {
            if (*slot > kExportedAt) bad();
            if (!read_value(value, *slot == kFormat ? head_.format : head_.exported_at)) bad();
        } else {
            const bool ok = std::visit(
                [&](auto& r) { return *slot < kColumns<field_t<decltype(r)>> && set_column(r, *slot, value); },
                *record_);
            if (!ok) bad();
            stack_.back().given[*slot] = true;
        }
        return true;
    }

    bool open(bool is_object) {
        if (stack_.size() + 1 > kMaxDepth) bad();
        if (stack_.empty()) {
            if (done_) bad();
            stack_.emplace_back(Level::package, is_object);
            return true;
        }
        const Level::Kind kind = stack_.back().kind;
        if (kind == Level::skip) {
            stack_.emplace_back(Level::skip, is_object);
            return true;
        }
        if (kind == Level::list) {
            begin_record(stack_.back().table, is_object);
            return true;
        }
        const auto slot = next_slot();
        if (!slot) stack_.emplace_back(Level::skip, is_object);
        else if (kind == Level::record || *slot < kFirstTable || *slot >= kManifestMembers.size()) bad();
        else if (*slot == kFirstTable) begin_record(0, is_object);
        else if (is_object) bad();  // a list must be an array
        else stack_.emplace_back(Level::list, false, *slot - kFirstTable);
        return true;
    }

    void begin_record(size_t table, bool is_object) {
        const size_t index = stack_.back().kind == Level::list ? ++stack_.back().count : 0;
        record_ = &records_[table];
        stack_.emplace_back(Level::record, is_object, table);
        const uint64_t bytes = std::visit([](const auto& r) { return record_bytes<field_t<decltype(r)>>(); }, *record_);
        const std::string name =
            table == 0 ? "the project record"
                       : "record " + std::to_string(index) + " of " + kManifestMembers[kFirstTable + table];
        input_.allow(bytes, name + " in data.json is larger than the " + std::to_string(bytes) +
                                " bytes its fields' limits allow");
    }

    bool close() {
        const Level level = stack_.back();
        stack_.pop_back();
        if (level.kind == Level::record) {
            const bool whole = std::visit(
                [&](auto& r) {
                    using R = field_t<decltype(r)>;
                    return level.is_object ? complete(r, level.given) : level.count == kColumns<R>;
                },
                *record_);
            if (!whole) bad();
            visit_(*record_);
            input_.allow(kBetweenRecords, kOutsideRecords);
        } else if (level.kind == Level::package) {
            if ((level.is_object ? level.given.count() : level.count) != kManifestMembers.size()) bad();
            done_ = true;
        }
        return true;
    }

    static constexpr const char* kOutsideRecords = "data.json holds too much text outside its records";

    ManifestInput& input_;
    const std::function<void(AnyRecord&)>& visit_;
    std::vector<Level> stack_;
    std::array<AnyRecord, kTables> records_ = one_of_each();
    AnyRecord* record_ = nullptr;  // the one being read
    ManifestHead head_;
    bool done_ = false;
};
}  // namespace

ManifestHead read_manifest(ManifestInput& input, const std::function<void(AnyRecord&)>& visit) {
    if (input.begins_with("\xEF\xBB\xBF")) bad();  // a byte-order mark is not white space
    ManifestSax sax(input, visit);
    std::istream stream(&input);
    Json::sax_parse(stream, &sax);
    return sax.head();
}

}  // namespace velmora::export_
