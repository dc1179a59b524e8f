#pragma once
#include <SQLiteCpp/Statement.h>
#include <cstdint>
#include <optional>
#include <string>

// Binds an optional value: the value, or SQL NULL when it is absent.
namespace velmora::sql {
inline void bind_opt(SQLite::Statement& st, int index, const std::optional<std::string>& v) {
    if (v) st.bind(index, *v);
    else st.bind(index);
}
inline void bind_opt(SQLite::Statement& st, int index, const std::optional<int64_t>& v) {
    if (v) st.bind(index, *v);
    else st.bind(index);
}
inline void bind_opt(SQLite::Statement& st, int index, const std::optional<double>& v) {
    if (v) st.bind(index, *v);
    else st.bind(index);
}
}  // namespace velmora::sql
