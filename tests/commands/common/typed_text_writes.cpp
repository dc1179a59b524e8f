/*
 * Runs an update command through writes that carry, in `basedOn`, the text their typing began
 * from, and checks which of them the store accepts. Each check first sets the stored text with
 * plain patches, then sends the guarded write and compares both the answer and the stored state.
 * The table supplies the single-writer cases; typed_members and typed_refusal turn a case into its
 * request and the expected refusal. The last check sends its guarded writes from several threads
 * at once.
 */
#include "commands/common/typed_text_writes.h"

#include <future>
#include <optional>

namespace velmora {

namespace {
using TypedText = std::optional<std::string>;

// One write over the two texts of a record: what was stored, what the typing began from, what is
// sent; `refused` names the moved texts as the refusal lists them (empty: written).
struct TypedTextCase {
    const char* what;
    std::string stored[2];
    TypedText base[2], sent[2];
    std::vector<int> refused;
};

// A text is refused only when it is sent with a base and the stored text differs from both the
// base and the text sent. In the second row 别处的 is neither 旧 nor 我的, so index 0 is refused; in the
// third the stored text is already 我的, so the write passes.
const TypedTextCase kTypedTextCases[] = {
    {"not moved since the typing began", {"旧", "旧"}, {"旧", {}}, {"我的", {}}, {}},
    {"moved by another writer", {"别处的", "旧"}, {"旧", {}}, {"我的", {}}, {0}},
    {"moved to exactly the text sent", {"我的", "旧"}, {"旧", {}}, {"我的", {}}, {}},
    {"sent without a base, as before", {"别处的", "旧"}, {{}, {}}, {"我的", {}}, {}},
    {"a base for a text not sent", {"旧", "别处的"}, {"旧", "旧"}, {"我的", {}}, {}},
    {"two texts, the other one moved", {"旧", "别处的"}, {"旧", "旧"}, {"我的", "我的"}, {1}},
    {"two texts, both moved", {"别处的", "另一处的"}, {"旧", "旧"}, {"我的", "我的"}, {0, 1}},
};

// An unset text leaves its member out instead of sending null, so a case without bases sends an
// empty `basedOn` object.
Json typed_members(const TypedTextCommand& c, const TypedText (&texts)[2]) {
    Json out = Json::object();
    if (texts[0]) out[c.first.member] = *texts[0];
    if (texts[1]) out[c.second.member] = *texts[1];
    return out;
}

// The separator goes in only once a name is there: {0, 1} lists both labels with 、 between them,
// {1} the second label alone.
std::string typed_refusal(const TypedTextCommand& c, const std::vector<int>& moved) {
    std::string names;
    for (int i : moved) names += (names.empty() ? "" : "、") + std::string(i == 0 ? c.first.label : c.second.label);
    return std::string(c.record) + "的" + names + "已在别处修改，未覆盖";
}
}  // namespace

Json TypedTextWrites::state(const TypedTextCommand& c, const std::string& id) { return row(c.state_sql, {id}); }

void TypedTextWrites::expect_the_store_decides(const TypedTextCommand& c, const std::function<std::string()>& make) {
    for (const auto& k : kTypedTextCases) {
        SCOPED_TRACE(std::string(c.command) + ": " + k.what);
        const std::string id = make();
        // The other writer stores its texts after the typing read "旧", without a base of its own.
        ok(c.command, {{"id", id}, {"patch", {{c.first.member, "旧"}, {c.second.member, "旧"}}}});
        ok(c.command, {{"id", id}, {"patch", {{c.first.member, k.stored[0]}, {c.second.member, k.stored[1]}}}});
        const Json before = state(c, id);
        const Json write = {{"id", id}, {"patch", typed_members(c, k.sent)}, {"basedOn", typed_members(c, k.base)}};
        if (!k.refused.empty()) {
            EXPECT_EQ(fails(c.command, write),
                      (Json{{"code", "E_TEXT_CHANGED"}, {"detail", typed_refusal(c, k.refused)}}));
            EXPECT_EQ(state(c, id), before) << "a refused write writes nothing";
            continue;
        }
        ok(c.command, write);
        const Json after = state(c, id);
        // A text that was not sent must still hold what the other writer stored, hence the
        // fallback.
        EXPECT_EQ(after[c.first.member], k.sent[0].value_or(k.stored[0]));
        EXPECT_EQ(after[c.second.member], k.sent[1].value_or(k.stored[1]));
    }
    // A base given for a record that does not exist must be answered as a missing record, not as a
    // changed text.
    EXPECT_EQ(fails(c.command, {{"id", "missing"},
                                {"patch", {{c.first.member, "我的"}}},
                                {"basedOn", {{c.first.member, "旧"}}}})["code"],
              "E_NOT_FOUND");
}

void TypedTextWrites::expect_each_text_guarded(const TypedTextCommand& c, const std::string& id,
                                               const std::vector<TypedTextCommand::Text>& texts) {
    for (const auto& t : texts) {
        SCOPED_TRACE(std::string(c.command) + ": " + t.member);
        ok(c.command, {{"id", id}, {"patch", {{t.member, "旧"}}}});
        ok(c.command, {{"id", id}, {"patch", {{t.member, "别处的"}}}});
        EXPECT_EQ(fails(c.command, {{"id", id}, {"patch", {{t.member, "我的"}}}, {"basedOn", {{t.member, "旧"}}}}),
                  (Json{{"code", "E_TEXT_CHANGED"},
                        {"detail", std::string(c.record) + "的" + t.label + "已在别处修改，未覆盖"}}));
        EXPECT_EQ(state(c, id)[t.member], "别处的");
    }
}

void TypedTextWrites::expect_one_racing_write_lands(const TypedTextCommand& c, const std::string& id) {
    ok(c.command, {{"id", id}, {"patch", {{c.first.member, "旧"}}}});
    constexpr int kWriters = 8;
    std::vector<std::future<Outcome>> writes;
    for (int i = 0; i < kWriters; ++i)
        writes.push_back(std::async(std::launch::async, [&, i] {
            // The dispatcher is called directly because either outcome is allowed here; the
            // results are judged later on the test's own thread. Each writer sends a different
            // text, so the stored one shows which write landed.
            return dispatcher->run(c.command, {{"id", id},
                                               {"patch", {{c.first.member, "第" + std::to_string(i) + "个"}}},
                                               {"basedOn", {{c.first.member, "旧"}}}});
        }));
    std::vector<Json> landed;
    for (auto& w : writes) {
        const Outcome o = w.get();
        if (o.kind == Outcome::Kind::Resolved) landed.push_back(Json::parse(o.body)[c.first.member]);
        else EXPECT_EQ(Json::parse(o.body)["code"], "E_TEXT_CHANGED") << c.command << ": " << o.body;
    }
    ASSERT_EQ(landed.size(), 1u) << c.command << ": writes from one base that all landed replaced each other";
    EXPECT_EQ(state(c, id)[c.first.member], landed[0]) << c.command;
}

}  // namespace velmora
