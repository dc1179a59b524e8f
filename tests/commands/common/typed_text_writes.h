#pragma once
#include "support/production_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora {

// An update command that writes typed texts, described for the cases every such command shares:
// two of its typed texts, in the order the refusal names them, as patch members and labels.
struct TypedTextCommand {
    const char* command;  // "episode_update"
    const char* record;   // the record as the refusal names it: "剧集"
    struct Text {
        const char* member;  // in the patch, in `basedOn` and as a column of `state_sql`
        const char* label;
    } first, second;
    // The record's whole stored state by id; a refused write leaves every column as it was.
    const char* state_sql;
};

// Writes whose texts carry the stored texts their typing began from, on a real data directory.
class TypedTextWrites : public ProductionFixture {
protected:
    // The table of cases every typed-text command answers alike; `make` gives a fresh record.
    void expect_the_store_decides(const TypedTextCommand& c, const std::function<std::string()>& make);
    // Each of `texts`, stored elsewhere after its typing read it, refuses the write under its own
    // name and keeps the other writer's text.
    void expect_each_text_guarded(const TypedTextCommand& c, const std::string& id,
                                  const std::vector<TypedTextCommand::Text>& texts);
    // Writes racing from one base onto one record: exactly one lands, the others are refused.
    void expect_one_racing_write_lands(const TypedTextCommand& c, const std::string& id);

    // The stored state of one record.
    Json state(const TypedTextCommand& c, const std::string& id);
};

}  // namespace velmora
