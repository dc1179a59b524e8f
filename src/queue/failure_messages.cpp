/*
 * Builds the Chinese failure texts of generation tasks by joining fixed fragments with the
 * caller's details. Helpers turn the task kind into words that fit the sentence, and no state is
 * kept between calls. The texts promise whether a retry charges again, so a change in retry
 * behaviour needs a matching change here.
 */
#include "queue/failure_messages.h"

namespace velmora::queue {
namespace {
// Any kind other than "video" gets the image wording.
const char* result_words(const std::string& kind) { return kind == "video" ? "这段视频" : "这些图片"; }
const char* result_noun(const std::string& kind) { return kind == "video" ? "视频" : "图片"; }
// Shared by the two messages whose retry costs again. It opens with a comma and ends just before
// the reason, so the detail must follow directly.
const char* kAnewAtCost = "，按正常价格扣费。原因：";
}  // namespace

std::string not_stored_message(const std::string& kind, const std::string& detail) {
    return std::string(result_noun(kind)) + "已生成，只是下载或保存到本机时失败。重试会重新获取" + result_words(kind) +
           "，不会重新生成，也不会再次扣费。原因：" + detail;
}

std::string result_gone_message(const std::string& kind, const std::string& detail) {
    return std::string(result_noun(kind)) + "已生成并已扣费，但服务端已不再提供" + result_words(kind) +
           "的文件。重试会作为新任务重新生成" + result_words(kind) + kAnewAtCost + detail;
}

std::string job_gone_message(const std::string& kind, const std::string& detail) {
    // The std::string must come first, as two plain C strings cannot be joined with +.
    return std::string("服务端已查不到这个生成任务。重试会作为新任务重新生成") + result_words(kind) + kAnewAtCost +
           detail;
}

std::string other_sign_in_message(const std::string& kind, const SignInIdentity& job, bool other_service) {
    const std::string name = job.account.name();
    // The spaces set a known name apart from the Chinese text around it; the nameless wording
    // needs none.
    std::string posted_by = name.empty() ? "另一个账号" : "账号 " + name + " ";
    if (!job.service.empty()) posted_by = "服务地址 " + job.service + " 上的" + posted_by;
    const std::string account = name.empty() ? "提交它的账号" : name + " ";
    // A wrong address has to be changed back before signing in, so that step comes first;
    // otherwise signing in is enough.
    const std::string steps =
        other_service ? "请把服务地址改回 " + job.service + " 并登录" + account : "请登录" + account;
    const char* why = other_service ? "当前设置的服务地址查不到它" : "当前登录的账号查不到它";
    return "这个生成任务是用" + posted_by + "提交的，" + why + "。" + steps + "后重试，重试会取回" +
           result_words(kind) + "，不会重新生成，也不会再次扣费。";
}

std::string sign_in_changed_message(const std::string& kind, const std::string& detail) {
    return std::string("提交途中登录的账号变了或已退出，") + result_words(kind) +
           "没有提交，也没有扣费。重试会用重试时登录的账号提交。原因：" + detail;
}

std::string maybe_posted_message(const std::string& detail) {
    return "服务可能已收到这个生成任务并会为它扣费，只是回答没有送到。重试会再次提交，可能再次扣费。原因：" + detail;
}

std::string unanswered_job_message(const std::string& answer, std::chrono::milliseconds lasted) {
    // Whole minutes, rounded down: 150 seconds reads as 2 minutes, while 59 seconds gives 0 and
    // falls back to seconds.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(lasted).count();
    const std::string how_long =
        minutes > 0 ? std::to_string(minutes) + " 分钟"
                    : std::to_string(std::chrono::duration_cast<std::chrono::seconds>(lasted).count()) + " 秒";
    return "查询这个生成任务时收到的都不是服务本身的回答（" + answer + "），已持续 " + how_long +
           "，任务已保留。重试会再次向服务查询，不会重新生成，也不会再次扣费。";
}

std::string target_gone_message() {
    return "这段视频所属的镜头或分集已被删除，结果无法保存。重试不会再次下载，也不会重新生成。";
}

}  // namespace velmora::queue
