#pragma once
#include "core/json.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The typed texts of one write, each with the stored text its typing began from. A text stored
// elsewhere since then, and not already the text sent, refuses the whole write with
// "E_TEXT_CHANGED": the store, not the page, decides when two writers met. Callers read the
// stored values and write inside one IMMEDIATE transaction, so no write lands in between.
class TextBases {
public:
    // `record` names what is written in the refusal ("镜头").
    explicit TextBases(std::string record);

    // One typed text, checked only when both a base and a sent text are given. A text nobody
    // stored (null, absent) reads as empty.
    TextBases& text(const char* label, const Json& stored, const std::optional<Json>& base,
                    const std::optional<Json>& sent);
    TextBases& text(const char* label, const std::optional<std::string>& stored, const std::optional<std::string>& base,
                    const std::optional<std::string>& sent);

    // Throws E_TEXT_CHANGED naming every text that moved; returns when none did.
    void refuse_moved() const;

private:
    std::string record_;
    std::vector<std::string> moved_;
};

}  // namespace velmora
