/*
 * Builds a fixed Chinese reply for each kind of prompt. write_reply classifies the completion and
 * hands it to one builder, which pulls names and embedded text out of the prompt and fills
 * templates with them. Nothing here uses randomness, a clock or stored state. Scripts from
 * make_scenes have a "场N" heading, an action line and "name: words" dialogue, and scene_blocks,
 * spoken and episode_recap parse that same layout, so these must change together.
 */
#include "llm_writer.h"

#include "json_fields.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

namespace devcloud::llm {
namespace {

using fields::utf8_prefix;
using nlohmann::json;

// Both fallback lists must stay non-empty, because pick takes the index modulo the size of the
// list it uses.
const std::vector<std::string> kFallbackCharacters = {"林晚", "陆沉"};
const std::vector<std::string> kFallbackScenes = {"客厅", "街角咖啡馆", "公司会议室"};

// The index wraps, so with two names i = 3 gives the second one. The result is a reference into
// `list` or `fallback`, so that list must outlive it.
const std::string& pick(const std::vector<std::string>& list, const std::vector<std::string>& fallback, size_t i) {
    const auto& from = list.empty() ? fallback : list;
    return from[i % from.size()];
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Allows 3.5 visible characters per second, rounded up, plus 2 seconds, kept within 5 to 15.
// Thirteen characters give 4 + 2 = 6; empty dialogue gives 2, raised to 5.
int64_t duration_for(const std::string& dialogue) {
    auto secs = static_cast<int64_t>(std::ceil(static_cast<double>(visible_chars(dialogue)) / 3.5)) + 2;
    return std::clamp<int64_t>(secs, 5, 15);
}

// Scene numbers of "场N" headings in a script.
int last_scene_number(const std::string& script) {
    // Holds the highest number, not the latest in the text. It stays 0 when no heading has a
    // number, so callers that add 1 start at scene 1.
    int last = 0;
    for (const auto& line : lines_of(script)) {
        if (!line.starts_with("场")) continue;
        std::string digits;
        // Starts after the bytes of "场", so digits must follow it directly. The unsigned cast is
        // needed because UTF-8 bytes can be negative as plain char, which isdigit does not accept.
        for (size_t i = std::string("场").size(); i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]));
             ++i)
            digits.push_back(line[i]);
        // At most five digits are accepted, which keeps std::stoi in range: 99999 counts, 100000
        // is ignored.
        if (!digits.empty() && digits.size() < 6) last = std::max(last, std::stoi(digits));
    }
    return last;
}

// Numbers the scenes from `first`, but rotates names and phrases by the loop index, so a
// continuation starts again with the first name. Odd numbers are indoor day scenes and even ones
// outdoor night scenes: first = 4, count = 3 gives night, day, night.
std::string make_scenes(const StoryNames& n, int first, int count) {
    static const char* openings[] = {"推门走进", "独自站在", "匆匆赶到", "停在", "回到"};
    static const char* lines_a[] = {"这件事，今天必须说清楚。", "我不会再逃避了。", "你早就知道真相，对不对？",
                                    "时间不多了，我们得马上决定。", "我答应过你，一定会回来。"};
    static const char* lines_b[] = {"你终于肯面对了？", "有些事，不知道反而更好。", "我一直在等你开口。",
                                    "那就赌一把吧。", "这一次，我信你。"};
    std::string out;
    for (int i = 0; i < count; ++i) {
        const int k = first + i;
        const std::string& scene = pick(n.scenes, kFallbackScenes, static_cast<size_t>(i));
        const std::string& a = pick(n.characters, kFallbackCharacters, static_cast<size_t>(i));
        // The partner is the next name in the list. With a single name it wraps round to `a`, and
        // the answering line below is then left out.
        const std::string& b = pick(n.characters, kFallbackCharacters, static_cast<size_t>(i) + 1);
        std::string action = a + openings[i % 5] + scene + "，";
        // Props have no fallback list; without any in the prompt the phrase is dropped.
        if (!n.props.empty()) action += "手里握着" + n.props[static_cast<size_t>(i) % n.props.size()] + "，";
        action += "神情紧张地环顾四周。";
        out += "场" + std::to_string(k) + (k % 2 ? " 内景·" : " 外景·") + scene + (k % 2 ? "·日" : "·夜") + "\n";
        out += action + "\n";
        // The colon and space mark dialogue: episode_recap skips lines that hold them, and spoken
        // splits on them.
        out += a + ": " + lines_a[i % 5] + "\n";
        if (b != a) out += b + ": " + lines_b[i % 5] + "\n";
        out += "\n";
    }
    return out;
}

// Compact JSON on one line, with keys in alphabetical order since nlohmann::json sorts them.
// dump() throws on invalid UTF-8, so text shortened on its way here must not be cut inside a
// character.
std::string dump(const json& v, bool fence) {
    std::string text = v.dump();
    return fence ? "```json\n" + text + "\n```" : text;
}

// With an existing script in the prompt, answers only the three scenes that follow its highest
// number (5 gives 6, 7 and 8). Otherwise it writes scenes 1 to 8.
std::string write_script(const Completion& c) {
    const StoryNames n = read_names(c.user);
    const std::string existing = between(c.user, "请续写后续场次(只输出新增部分):\n", "\n补充要求: ");
    if (!existing.empty()) return make_scenes(n, last_scene_number(existing) + 1, 3);
    return make_scenes(n, 1, 8);
}

// Uses the first line that is not blank, a heading or dialogue, which in a script from make_scenes
// is the first action line. A script without such a line gets the placeholder sentence.
std::string episode_recap(const StoryNames& n, const std::string& script) {
    for (const auto& line : lines_of(script)) {
        if (line.empty() || line.starts_with("场") || contains(line, ": ")) continue;
        return "第" + std::to_string(n.episode) + "集中，" + utf8_prefix(line, 60);
    }
    return "第" + std::to_string(n.episode) + "集剧情待补充。";
}

// Unlike write_script, this returns the whole script: existing text is kept as it is and three
// scenes are appended. The recap is taken from the joined text, so it then reflects the old
// opening if that has an action line.
std::string write_full(const Completion& c, bool fence) {
    const StoryNames n = read_names(c.user);
    const std::string existing = between(c.user, "在以下已有剧本基础上续写并完善本集(输出完整剧本):\n", "\n补充要求: ");
    std::string script = existing.empty() ? make_scenes(n, 1, 8)
                                          : existing + "\n\n" + make_scenes(n, last_scene_number(existing) + 1, 3);
    const std::string& lead = pick(n.characters, kFallbackCharacters, 0);
    return dump({{"title", "第" + std::to_string(n.episode) + "集 暗涌"},
                 {"logline", lead + "在步步紧逼的危机中，第一次看清了身边人的真面目。"},
                 {"recap", episode_recap(n, script)},
                 {"script", script}},
                fence);
}

std::string write_recap(const Completion& c) {
    const StoryNames n = read_names(c.user);
    return episode_recap(n, between(c.user, "只输出摘要:\n", ""));
}

// Keeps only lines starting with "第", shortens each one and joins them with "；". The total is cut
// before the full stop is added, so the reply still ends with one.
std::string write_prev_recap(const Completion& c) {
    std::string out = "前情提要：";
    bool first = true;
    for (const auto& line : lines_of(between(c.user, "只输出摘要正文:\n", ""))) {
        if (!line.starts_with("第")) continue;
        out += (first ? "" : "；") + utf8_prefix(line, 30);
        first = false;
    }
    return utf8_prefix(out, 148) + "。";
}

std::string shot_review(const Completion& c, bool fence) {
    // Starting at the marker of the shot under review keeps an action line from earlier context in
    // the prompt from being picked up.
    const std::string shot = between(c.user, "\n当前审核第", "");
    const std::string action = line_value(shot, "动作/运镜: ");
    // Without an action line the issue list and the revised text both stay empty.
    json issues = json::array();
    if (!action.empty())
        issues.push_back({{"category", "一致性"},
                          {"severity", "low"},
                          {"title", "景别未说明"},
                          {"detail", "动作/运镜「" + utf8_prefix(action, 20) + "」没有写明景别。"},
                          {"suggestion", "补充景别与运镜，例如“中景，镜头缓推”。"}});
    return dump({{"summary", "该分镜与上下文基本一致，可以拍摄。"},
                 {"issues", issues},
                 {"revised", action.empty() ? "" : action + "（中景，镜头缓推）"}},
                fence);
}

std::string episode_review(const Completion& c, bool fence) {
    const StoryNames n = read_names(c.user);
    const std::string script = between_last(c.user, "集剧本:\n", "\n\n请作为制片监理审核本集");
    const std::string& lead = pick(n.characters, kFallbackCharacters, 0);
    json issues = json::array();
    issues.push_back({{"category", "性格"},
                      {"severity", "medium"},
                      {"title", "人物动机需要铺垫"},
                      {"detail", "剧本中「" + lead + "」的转变缺少铺垫。"},
                      {"suggestion", "在前两场加入一句交代" + lead + "动机的台词。"}});
    // The script goes back unchanged as `revised`; only the lead's name varies in the issue text.
    return dump({{"summary", "本集结构完整，人物关系清楚，节奏紧凑。"}, {"issues", issues}, {"revised", script}},
                fence);
}

// Number 0 means there was no heading or no usable number in it; shot_from_block then numbers the
// shot by its position.
struct SceneBlock {
    int64_t number = 0;
    std::string heading;
    std::vector<std::string> lines;
};

std::vector<SceneBlock> scene_blocks(const std::string& script) {
    std::vector<SceneBlock> blocks;
    for (const auto& line : lines_of(script)) {
        if (line.starts_with("场")) {
            SceneBlock b;
            b.heading = line;
            b.number = last_scene_number(line);
            blocks.push_back(b);
        } else if (!line.empty()) {
            // Text before the first heading goes into a block without heading instead of being
            // lost.
            if (blocks.empty()) blocks.push_back({});
            blocks.back().lines.push_back(line);
        }
    }
    return blocks;
}

// "名字: 台词" -> the spoken part; "" when the line is not dialogue.
std::string spoken(const std::string& line) {
    // ": " is tried first so that the space is not kept in the speech. Positions are bytes: a name
    // may take 1 to 24, or eight three-byte characters. In "林晚: 你好" the separator is at 6 and the
    // speech starts at 8.
    for (const char* sep : {": ", "：", ":"}) {
        auto at = line.find(sep);
        if (at != std::string::npos && at > 0 && at <= 24) return line.substr(at + std::string(sep).size());
    }
    return "";
}

// Finds assets by searching for their names as substrings of the heading and lines, so the shot
// carries exactly the names given in the prompt.
json shot_from_block(const SceneBlock& b, size_t index, const StoryNames& n) {
    std::string all = b.heading;
    for (const auto& l : b.lines) all += "\n" + l;
    json characters = json::array(), props = json::array();
    for (const auto& c : n.characters)
        if (contains(all, c)) characters.push_back(c);
    // A shot that names nobody gets the first known character; the list stays empty only when the
    // prompt has none.
    if (characters.empty() && !n.characters.empty()) characters.push_back(n.characters.front());
    for (const auto& p : n.props)
        if (contains(all, p)) props.push_back(p);
    std::string scene;
    // A name in the heading beats one found only in the body, whatever the list order, and the
    // last heading match wins. A body match is taken only while nothing has been found yet.
    for (const auto& s : n.scenes)
        if (contains(b.heading, s) || (scene.empty() && contains(all, s))) scene = s;
    if (scene.empty() && !n.scenes.empty()) scene = n.scenes.front();
    std::string action, dialogue;
    // Keeps the first action line and the first spoken line; later ones are dropped, including the
    // second speaker's answer in generated scenes.
    for (const auto& l : b.lines) {
        std::string said = spoken(l);
        if (said.empty() && action.empty()) action = l;
        if (!said.empty() && dialogue.empty()) dialogue = said;
    }
    if (action.empty()) action = "镜头缓缓推近，人物神情凝重。";
    return {{"scene_no", b.number > 0 ? b.number : static_cast<int64_t>(index) + 1},
            {"duration_s", duration_for(dialogue)},
            {"characters", characters},
            {"scene", scene},
            {"props", props},
            {"action", action},
            {"dialogue", dialogue}};
}

std::string split_shots(const Completion& c, bool fence) {
    const StoryNames n = read_names(c.user);
    auto blocks = scene_blocks(between(c.user, "\n剧本:\n", ""));
    // An empty script still yields one shot, with scene number 1, the default action and 5
    // seconds.
    if (blocks.empty()) blocks.push_back({});
    json shots = json::array();
    // One shot per block, stopping at 30.
    for (size_t i = 0; i < blocks.size() && i < 30; ++i) shots.push_back(shot_from_block(blocks[i], i, n));
    return dump({{"shots", shots}}, fence);
}

std::string continue_shot(const Completion& c, bool fence) {
    const StoryNames n = read_names(c.user);
    int64_t prev_scene = 1;
    // Searches from the back, so the last mention of the previous shot counts. Six bytes are
    // enough for a short number and keep std::stoll in range; if no number follows, scene 1 stays.
    if (auto at = c.user.rfind("上一镜为场"); at != std::string::npos) {
        try {
            prev_scene = std::stoll(c.user.substr(at + std::string("上一镜为场").size(), 6));
        } catch (const std::exception&) {}
    }
    // The count of listed shots rotates the acting character: three shots and two names give index
    // 3, the second name.
    size_t existing = 0;
    for (const auto& line : lines_of(between(c.user, "已有分镜:\n", "规则: ")))
        if (line.starts_with("镜")) ++existing;
    const std::string& who = pick(n.characters, kFallbackCharacters, existing);
    const std::string scene = n.scenes.empty() ? "" : n.scenes.front();
    const std::string dialogue = "我们不能再等了，马上行动。";
    // A fallback name may appear in the action text, but is not listed here, since the prompt has
    // no such character.
    json characters = n.characters.empty() ? json::array() : json::array({who});
    return dump(
        {{"scene_no", prev_scene},
         {"duration_s", duration_for(dialogue)},
         {"characters", characters},
         {"scene", scene},
         {"props", json::array()},
         {"action", "镜头跟随" + who + "快步向前，" + (scene.empty() ? "四周" : scene + "里") + "的气氛骤然紧张。"},
         {"dialogue", dialogue}},
        fence);
}

std::string suggest_project(const Completion& c, bool fence) {
    std::string kw = utf8_prefix(line_value(c.user, "关键词: "), 4);
    // Keeps the titles short and supplies a keyword when the prompt has none.
    if (kw.empty()) kw = "逆光";
    std::string genre = line_value(c.user, "题材: ");
    // "不限" is treated like a missing genre.
    if (genre.empty() || genre == "不限") genre = "都市";
    const std::vector<std::string> titles = {kw + "之约", kw + "风云", "重返" + kw, kw + "心跳", kw + "归来"};
    json candidates = json::array();
    for (const auto& t : titles)
        candidates.push_back(
            {{"title", t},
             {"logline", utf8_prefix(utf8_prefix(genre, 6) + "故事：围绕“" + kw + "”展开的一场逆袭与救赎。", 30)}});
    return dump({{"candidates", candidates}}, fence);
}

std::string suggest_asset(const Completion& c, bool fence) {
    // The label selects the name line to read, the default name and the description template; a
    // label other than "角色" or "场景" is handled as a prop.
    const std::string label = between(c.user, "设计一个", "。\n");
    std::string name = between(c.user, label + "名称: ", " / 用户补充: ");
    // The inner call takes everything after the marker, the outer one ends it at the line break.
    const std::string hint = between(between(c.user, " / 用户补充: ", ""), "", "\n");
    if (name.empty() || name == "(未定, 请自拟)")
        name = label == "角色" ? "沈知意" : label == "场景" ? "旧城天台" : "青铜怀表";
    std::string desc;
    if (label == "角色") desc = name + "，二十多岁，黑色长发，白衬衫配深色风衣，眼神坚定，身形修长。";
    else if (label == "场景") desc = name + "，夜色中的城市一角，霓虹灯光映在积水上，冷色调。";
    else desc = name + "，表面布满细小划痕，泛着暗金色光泽，细节清晰。";
    // A hint of "-" counts as no hint.
    if (!hint.empty() && hint != "-") desc += "（" + utf8_prefix(hint, 16) + "）";
    json reply = {{"desc_prompt", desc}};
    // The persona is added only if the prompt mentions that key in quotes.
    if (contains(c.user, "\"persona_prompt\""))
        reply["persona_prompt"] = name + "外冷内热，说话简短直接，为守护在意的人不惜一切。";
    return dump(reply, fence);
}

}  // namespace

// Script and recap requests get plain text, whatever `fence` and json_mode say. The other
// recognised tasks get JSON even without json_mode, which matters only for Task::Other.
std::string write_reply(const Completion& c, bool fence) {
    switch (classify(c)) {
    case Task::WriteScript:
        return write_script(c);
    case Task::WriteFull:
        return write_full(c, fence);
    case Task::Recap:
        return write_recap(c);
    case Task::PrevRecap:
        return write_prev_recap(c);
    case Task::ShotReview:
        return shot_review(c, fence);
    case Task::EpisodeReview:
        return episode_review(c, fence);
    case Task::SplitShots:
        return split_shots(c, fence);
    case Task::ContinueShot:
        return continue_shot(c, fence);
    case Task::SuggestProject:
        return suggest_project(c, fence);
    case Task::SuggestAsset:
        return suggest_asset(c, fence);
    case Task::Other:
        break;
    }
    return c.json_mode ? dump({{"text", "已收到。"}}, fence) : "已收到。";
}

}  // namespace devcloud::llm
