#include "commands/export/package_paths.h"

#include "core/json.h"
#include "models/stored_paths.h"

namespace velmora::export_ {
namespace {
void add_paths(const PkProject& p, std::vector<RecordPath>& out) {
    out.push_back({"project " + p.id, "media_root", p.media_root});
}

void add_paths(const PkAsset& a, std::vector<RecordPath>& out) {
    if (!a.extra) return;
    const Json extra = Json::parse(*a.extra, nullptr, false);
    if (!extra.is_object()) return;
    for (const std::string_view member : stored_paths::kAssetExtraMembers) {
        const auto it = extra.find(member);
        if (it != extra.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
            out.push_back({"asset " + a.id, "extra " + std::string(member), it->get<std::string>()});
    }
}

void add_paths(const PkAssetVersion& v, std::vector<RecordPath>& out) {
    const Json list = Json::parse(v.ref_images, nullptr, false);
    if (!list.is_array()) return;
    const std::string record = "asset " + v.asset_id + " version " + std::to_string(v.version);
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        if (entry.is_object() && entry.contains("path") && entry["path"].is_string())
            out.push_back({record, "ref_images entry " + std::to_string(i) + " path", entry["path"]});
    }
}

void add_paths(const PkTake& t, std::vector<RecordPath>& out) {
    out.push_back({"take " + t.id, "file_path", t.file_path});
    if (t.thumb_path) out.push_back({"take " + t.id, "thumb_path", *t.thumb_path});
}

template <class R>
void add_paths(const R&, std::vector<RecordPath>&) {}
}  // namespace

std::vector<RecordPath> stored_paths(const AnyRecord& record) {
    std::vector<RecordPath> out;
    std::visit([&](const auto& r) { add_paths(r, out); }, record);
    return out;
}

}  // namespace velmora::export_
