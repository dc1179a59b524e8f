/*
 * Recognises what a chat prompt asks for and pulls the story's title, episode and names out of it.
 * Both jobs rest on fixed Chinese phrases that must equal the prompt text byte for byte, so a
 * reworded prompt may end as Task::Other or yield empty names. The functions keep no state, and
 * the text helpers at the end serve the name reading above them.
 */
#include "llm_prompt.h"

#include <sstream>

namespace devcloud::llm {
namespace {

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

// Empty parts are dropped, so "甲、、乙" gives two names. The separator takes several bytes, hence the
// step by sep.size().
std::vector<std::string> split_names(const std::string& joined) {
    std::vector<std::string> out;
    const std::string sep = "、";
    size_t pos = 0;
    while (pos <= joined.size()) {
        size_t next = joined.find(sep, pos);
        std::string part = joined.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        if (!part.empty()) out.push_back(part);
        if (next == std::string::npos) break;
        pos = next + sep.size();
    }
    return out;
}

// Names of the "- name: text" lines that follow a header line of the story context.
std::vector<std::string> listed_after(const std::string& text, const std::string& header) {
    std::vector<std::string> out;
    auto at = text.find(header);
    if (at == std::string::npos) return out;
    // The header passed in ends with its newline, so reading starts at the first item. The list
    // ends at the first line without "- ".
    std::istringstream in(text.substr(at + header.size()));
    std::string line;
    while (std::getline(in, line) && line.starts_with("- ")) {
        auto colon = line.find(": ", 2);
        // In "- Ann: tall" the colon is at 5, so 3 characters are taken from position 2. Without a
        // colon the rest of the line is the name.
        out.push_back(line.substr(2, colon == std::string::npos ? std::string::npos : colon - 2));
    }
    return out;
}

}  // namespace

// The first match wins, so order matters: tests on the opening of the prompt come first, then the
// system text, then looser phrases anywhere in the prompt.
Task classify(const Completion& c) {
    const std::string& u = c.user;
    const std::string head = first_line(u);
    if (head.starts_with("把以下第") && contains(head, "拆解为适合 AI 视频生成的分镜列表")) return Task::SplitShots;
    if (head.starts_with("为第") && contains(head, "续写【下一镜】")) return Task::ContinueShot;
    if (head.starts_with("根据以下关键词为一部竖屏 AI 短剧起名")) return Task::SuggestProject;
    if (head.starts_with("为短剧《") && contains(u, "\"desc_prompt\"")) return Task::SuggestAsset;
    if (head.starts_with("以下是短剧《") && contains(head, "用 100 字以内概括本集剧情")) return Task::Recap;
    if (head.starts_with("以下是短剧《") && contains(head, "「前情提要」")) return Task::PrevRecap;
    if (contains(c.system, "制片监理")) {
        if (contains(u, "\n当前审核第")) return Task::ShotReview;
        if (contains(u, "请作为制片监理审核本集")) return Task::EpisodeReview;
        // With neither phrase present, the token limit decides between the two reviews.
        return c.max_tokens == 2000 ? Task::ShotReview : Task::EpisodeReview;
    }
    if (contains(u, "请一次性产出本集四项内容")) return Task::WriteFull;
    if (contains(u, "格式: 每场以「场N")) return Task::WriteScript;
    if (c.json_mode && contains(u, "\"candidates\"")) return Task::SuggestProject;
    return Task::Other;
}

const char* task_name(Task t) {
    switch (t) {
    case Task::WriteScript:
        return "write_script";
    case Task::WriteFull:
        return "write_full";
    case Task::Recap:
        return "recap";
    case Task::PrevRecap:
        return "prev_recap";
    case Task::ShotReview:
        return "shot_review";
    case Task::EpisodeReview:
        return "episode_review";
    case Task::SplitShots:
        return "split_shots";
    case Task::ContinueShot:
        return "continue_shot";
    case Task::SuggestProject:
        return "suggest_project";
    case Task::SuggestAsset:
        return "suggest_asset";
    case Task::Other:
        return "other";
    }
    // The switch has no default, so a compiler can warn when a new Task lacks a case; this return
    // covers values outside the enumerators.
    return "other";
}

StoryNames read_names(const std::string& user) {
    StoryNames n;
    n.title = between(user, "剧名: 《", "》");
    // Without the labelled title, the first text in 《》 is used.
    if (n.title.empty()) n.title = between(user, "《", "》");
    for (const char* before : {"当前: 第", "》第", "把以下第", "为第", "以下是第"}) {
        const std::string ep = between(user, before, "集");
        // Fewer than 10 bytes, all digits, so stoll can neither throw nor overflow. "当前: 第12集"
        // gives 12; a candidate that fails the test lets the next phrase be tried.
        if (!ep.empty() && ep.size() < 10 && ep.find_first_not_of("0123456789") == std::string::npos) {
            n.episode = std::stoll(ep);
            break;
        }
    }
    n.characters = listed_after(user, "角色(名字必须原样使用):\n");
    n.scenes = listed_after(user, "可用场景(场次标题的场景名必须从中选用):\n");
    n.props = listed_after(user, "可用道具(出现道具时须用这些名称):\n");
    // Falls back to the one-line form, such as "角色: 甲、乙", when the list under the header is
    // missing or empty.
    if (n.characters.empty()) n.characters = split_names(line_value(user, "角色: "));
    if (n.scenes.empty()) n.scenes = split_names(line_value(user, "场景: "));
    if (n.props.empty()) n.props = split_names(line_value(user, "道具: "));
    return n;
}

// Returns the rest of the text when end is empty or not found. An empty result can mean that begin
// is missing or that nothing stands between the two.
std::string between(const std::string& text, const std::string& begin, const std::string& end) {
    auto b = text.find(begin);
    if (b == std::string::npos) return "";
    b += begin.size();
    if (end.empty()) return text.substr(b);
    auto e = text.find(end, b);
    return text.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// Runs to the last end, so earlier ones stay in the result: "[a]b]" between "[" and "]" gives
// "a]b", where between gives "a".
std::string between_last(const std::string& text, const std::string& begin, const std::string& end) {
    auto b = text.find(begin);
    if (b == std::string::npos) return "";
    b += begin.size();
    auto e = text.rfind(end);
    // An end found only before the start counts as missing, and the rest is returned.
    if (e == std::string::npos || e < b) return text.substr(b);
    return text.substr(b, e - b);
}

std::string line_value(const std::string& text, const std::string& prefix) {
    for (const auto& line : lines_of(text))
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    return "";
}

size_t visible_chars(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) == 0x80) continue;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        // The full-width space U+3000 takes three bytes in UTF-8; its other two are skipped by the
        // continuation test above.
        if (s.compare(i, 3, "\u3000") == 0) continue;
        ++n;
    }
    return n;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Strips the '\r' of CRLF endings: "a\r\nb\n" gives "a" and "b", with no empty line at the
        // end.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

}  // namespace devcloud::llm
