#pragma once
// The request journal: every request outside the control routes, with what it was answered.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace devcloud {

class Call;

class Journal {
public:
    void record(const Call& call, int64_t started_ms);
    // Entries with a sequence number above `after`, oldest first.
    nlohmann::json entries(int64_t after) const;
    // "METHOD /path" -> requests seen (path without the query).
    nlohmann::json counters() const;
    void clear();

private:
    mutable std::mutex mu_;
    std::deque<nlohmann::json> entries_;
    std::map<std::string, int64_t> counters_;
    int64_t seq_ = 0;
};

}  // namespace devcloud
