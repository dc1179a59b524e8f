/*
 * Asks the model for ideas: titles with loglines for a new project, or a description for an asset
 * of an existing one. Both commands fill a prompt, parse the answer and pick out the usable
 * members with string_member, so a wrongly typed optional member counts as missing instead of
 * failing the reply. An error is raised only when the essential part is absent: any titled
 * candidate, or the description. Nothing is stored here.
 */
#include "commands/ai_text/ai_text_commands.h"
#include "commands/ai_text/reply_json.h"
#include "commands/ai_text/writer.h"
#include "core/app_error.h"
#include "core/text.h"
#include "db/row.h"
#include "services/llm.h"

#include <SQLiteCpp/Statement.h>

namespace velmora {

namespace {
constexpr std::string_view kProjectPrompt =
    "根据以下关键词为一部竖屏 AI 短剧起名并写一句话梗概。\n关键词: {}\n题材: {}\n输出 JSON: {\"candidates\":[{"
    "\"title\":\"片名(2-8字)\",\"logline\":\"一句话梗概(30字内)\"}]}, 共 5 个候选。";
constexpr std::string_view kAnyGenre = "不限";

// The last placeholder stands right before the closing brace of the JSON sample. For a character
// it receives kPersonaRequest, whose leading comma continues the object; for a scene or prop it
// receives nothing and the object closes after desc_prompt. The kind label is used twice, so it
// appears twice among the nine values.
constexpr std::string_view kAssetPrompt =
    "为短剧《{}》设计一个{}。\n剧集信息: 题材 {} / 梗概 {} / 画风 {}\n{}名称: {} / 用户补充: {}\n输出 JSON: "
    "{\"desc_prompt\":\"标准描述块(将注入视频生成提示词, 具体可视化的外观描述, 80字内, 不含运镜)\"{}}";
constexpr std::string_view kPersonaRequest =
    ",\"persona_prompt\":\"性格描述块(供 AI 写剧本参考: 性格/动机/说话方式, 60字内)\"";
constexpr std::string_view kUnnamed = "(未定, 请自拟)";

// The asset kinds that can be suggested, with their label in the prompt.
std::string_view kind_label(const std::string& kind) {
    if (kind == "character") return "角色";
    if (kind == "scene") return "场景";
    if (kind == "prop") return "道具";
    throw AppError::param("kind must be character|scene|prop");
}

struct ProjectInfo {
    std::string title;
    std::optional<std::string> genre, logline;
    std::string style_prompt;
};

ProjectInfo read_project(AppState& app, const std::string& project_id) {
    auto conn = app.pool->acquire();
    SQLite::Statement st(*conn, "SELECT title, genre, logline, style_prompt FROM project WHERE id=?");
    st.bind(1, project_id);
    db::expect_row(st);
    const db::Row row(st);
    return {row.text("title"), row.opt_text("genre"), row.opt_text("logline"), row.text("style_prompt")};
}
}  // namespace

OJson ai_suggest_project(AppState& app, const std::string& keywords, const std::optional<std::string>& genre) {
    std::string prompt = ai_text::fill(kProjectPrompt, {text::trim(keywords), ai_text::shown(genre, kAnyGenre)});
    const Json reply = llm::parse_json(ai_text::ask(*app.pool, ai_text::kWriterSystem, std::move(prompt), true, 1200));
    OJson candidates = OJson::array();
    // Null when the reply is not an object or lacks the member, which then ends in the same error
    // as an empty list.
    const Json* list = reply.is_object() && reply.contains("candidates") ? &reply["candidates"] : nullptr;
    if (list && list->is_array()) {
        for (const auto& element : *list) {
            const Json* title = ai_text::string_member(element, "title");
            // A title is required and a logline is not: an element with a numeric title is
            // dropped, while one with a title alone is kept with an empty logline.
            if (!title) continue;
            const Json* logline = ai_text::string_member(element, "logline");
            OJson candidate = OJson::object();
            candidate["title"] = title->get<std::string>();
            candidate["logline"] = logline ? logline->get<std::string>() : "";
            candidates.push_back(std::move(candidate));
        }
    }
    // The prompt asks for five candidates, but one usable candidate is enough, and extra ones are
    // passed on too.
    if (candidates.empty()) throw AppError("E_LLM_FORMAT", "no candidates");
    return candidates;
}

OJson asset_ai_suggest(AppState& app, const std::string& project_id, const std::string& kind,
                       const std::optional<std::string>& name, const std::optional<std::string>& hint) {
    const ProjectInfo project = read_project(app, project_id);
    // Resolved before the model is asked, so an unsupported kind ends in a parameter error without
    // a request. The project is read earlier still, so its errors come first.
    const std::string_view label = kind_label(kind);
    std::string prompt = ai_text::fill(
        kAssetPrompt, {project.title, label, ai_text::shown(project.genre), ai_text::shown(project.logline),
                       project.style_prompt.empty() ? ai_text::kDash : std::string_view(project.style_prompt), label,
                       ai_text::shown(name, kUnnamed), ai_text::shown(hint),
                       kind == "character" ? kPersonaRequest : std::string_view()});
    const Json reply = llm::parse_json(ai_text::ask(*app.pool, ai_text::kWriterSystem, std::move(prompt), true, 800));
    // A reply that is not an object also gives nullptr here, so it ends in the same error as a
    // missing description.
    const Json* desc = ai_text::string_member(reply, "desc_prompt");
    if (!desc) throw AppError("E_LLM_FORMAT", "no desc_prompt");
    const Json* persona = ai_text::string_member(reply, "persona_prompt");
    OJson suggestion = OJson::object();
    suggestion["desc_prompt"] = desc->get<std::string>();
    // The member is present in either case, null when the model gave no usable text. It is not
    // tied to the kind: a persona returned for a scene is passed on as well.
    suggestion["persona_prompt"] = persona ? OJson(persona->get<std::string>()) : OJson(nullptr);
    return suggestion;
}

}  // namespace velmora
