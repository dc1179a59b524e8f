#include "commands/export/package_manifest.h"
#include "core/json.h"

#include <cstdint>
#include <limits>
#include <type_traits>
#include <unordered_set>

namespace velmora::export_ {
namespace {
// Any broken rule: the document is bad data, whatever the rule.
struct BadData {};

// Objects and arrays nest at most this deep, the package object being the first level.
constexpr int kMaxDepth = 127;

// Parses the text, marking every key that repeats within one object: its value becomes a
// binary value, which JSON text itself can never produce. Unknown keys may repeat; a known
// key whose value is marked fails its type check.
Json parse_marked(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) throw BadData{};  // a byte-order mark is not white space
    std::vector<std::unordered_set<std::string>> seen;
    std::vector<std::vector<std::string>> repeated;
    auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            if (depth + 1 > kMaxDepth) throw BadData{};
            seen.emplace_back();
            repeated.emplace_back();
            break;
        case Json::parse_event_t::array_start:
            if (depth + 1 > kMaxDepth) throw BadData{};
            break;
        case Json::parse_event_t::key: {
            auto key = parsed.get<std::string>();
            if (!seen.back().insert(key).second) repeated.back().push_back(std::move(key));
            break;
        }
        case Json::parse_event_t::object_end:
            for (const auto& key : repeated.back()) parsed[key] = Json::binary({});
            seen.pop_back();
            repeated.pop_back();
            break;
        default:
            break;
        }
        return true;
    };
    Json value = Json::parse(text.begin(), text.end(), watch, false);
    if (value.is_discarded()) throw BadData{};
    return value;
}

void read_value(const Json& v, std::string& out) {
    if (!v.is_string()) throw BadData{};
    out = v.get<std::string>();
}

// Integers only: a fraction or an exponent (3.0, 1e2) is refused, and so is text.
void read_value(const Json& v, int64_t& out) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) throw BadData{};
        out = static_cast<int64_t>(u);
    } else if (v.is_number_integer()) {
        out = v.get<int64_t>();
    } else {
        throw BadData{};
    }
}

void read_value(const Json& v, double& out) {
    if (!v.is_number()) throw BadData{};
    out = v.get<double>();
}

template <class T>
void read_value(const Json& v, std::optional<T>& out) {
    if (v.is_null()) {
        out.reset();
        return;
    }
    T value{};
    read_value(v, value);
    out = std::move(value);
}

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// A record: an object by column name (a nullable column may be left out), or an array of
// exactly its values in column order.
template <class R>
R read_record(const Json& v) {
    R record;
    if (v.is_object()) {
        for_each_column<R>([&](const auto& c) {
            auto& field = record.*(c.member);
            const auto it = v.find(c.name);
            if (it != v.end()) read_value(*it, field);
            else if constexpr (!is_optional<std::remove_reference_t<decltype(field)>>::value) throw BadData{};
        });
    } else if (v.is_array()) {
        if (v.size() != std::tuple_size_v<decltype(TableOf<R>::columns)>) throw BadData{};
        size_t i = 0;
        for_each_column<R>([&](const auto& c) { read_value(v[i++], record.*(c.member)); });
    } else {
        throw BadData{};
    }
    return record;
}

Package read_package(const Json& v) {
    constexpr size_t kKeys = 10;
    if (!(v.is_object() || (v.is_array() && v.size() == kKeys))) throw BadData{};
    size_t index = 0;
    auto member = [&](const char* key) -> const Json& {
        const size_t at = index++;
        if (v.is_array()) return v[at];
        const auto it = v.find(key);
        if (it == v.end()) throw BadData{};
        return *it;
    };
    Package package;
    read_value(member("format"), package.format);
    read_value(member("exported_at"), package.exported_at);
    package.project = read_record<PkProject>(member("project"));
    for_each_list(package, [&](const char* key, auto& list) {
        const Json& items = member(key);
        if (!items.is_array()) throw BadData{};
        using Record = typename std::remove_reference_t<decltype(list)>::value_type;
        list.reserve(items.size());
        for (const auto& item : items) list.push_back(read_record<Record>(item));
    });
    return package;
}
}  // namespace

std::optional<Package> parse_manifest(std::string_view text) {
    try {
        return read_package(parse_marked(text));
    } catch (const BadData&) { return std::nullopt; } catch (const Json::exception&) {
        return std::nullopt;
    }
}

}  // namespace velmora::export_
