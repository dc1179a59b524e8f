#pragma once
// The deterministic writer standing in for the language model: for each writing request of the
// app it answers well-formed text, or JSON of the shape that request asks for, built from the
// names in the prompt so that links to assets resolve.
#include "llm_prompt.h"

#include <string>

namespace devcloud::llm {

// `fence` wraps JSON replies in a "```json" code fence, as models often do.
std::string write_reply(const Completion& c, bool fence);

}  // namespace devcloud::llm
