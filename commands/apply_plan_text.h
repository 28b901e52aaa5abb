#pragma once

#include <string>
#include <vector>

#include "commands/apply_command.h"

namespace pluckor {

// "write", "already", "conflict", "overridden" or "missing".
const char* ActionName(PlanAction action);

// One tab-separated line per planned row: the action, the row's number ("-"
// when missing), its name, the pack, and for an overridden row the pack that
// wins: "overridden\t12\t3_face\tmodA.zip\tmodB.zip\n".
std::string PlanText(const std::vector<PlanLine>& lines);

// One JSON object per line and row:
// {"row": 12, "name": "3_face", "action": "overridden", "pack": "modA.zip", "by": "modB.zip"}
// "row" is null when missing. A name's bytes that are not UTF-8 become U+FFFD.
std::string PlanJson(const std::vector<PlanLine>& lines);

}  // namespace pluckor
