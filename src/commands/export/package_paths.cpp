/*
 * Collects the file paths one record stores: std::visit hands the record to the `add_paths`
 * overload for its type.
 */
#include "commands/export/package_paths.h"

namespace velmora::export_ {
namespace {
void add_paths(const PkProject& p, std::vector<RecordPath>& out) {
    out.push_back({"project " + p.id, "media_root", p.media_root});
}

void add_paths(const PkTake& t, std::vector<RecordPath>& out) {
    out.push_back({"take " + t.id, "file_path", t.file_path});
    if (t.thumb_path) out.push_back({"take " + t.id, "thumb_path", *t.thumb_path});
}

// A new record type that has a path column lands here silently and yields nothing until it gets
// its own overload.
template <class R>
void add_paths(const R&, std::vector<RecordPath>&) {}
}  // namespace

std::vector<RecordPath> stored_paths(const AnyRecord& record) {
    std::vector<RecordPath> out;
    std::visit([&](const auto& r) { add_paths(r, out); }, record);
    return out;
}

}  // namespace velmora::export_
