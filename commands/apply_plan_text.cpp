/*
 * Turns the lines of a stack's plan into text, either tab-separated or as one JSON object per
 * line. Both forms keep the plan's order, take the action's word from ActionName and give the
 * winning pack only where `by` is filled.
 */
#include "commands/apply_plan_text.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace pluckor {
namespace {

// An indent of -1 keeps the value on one line. With the replace handler, a name that is not valid
// UTF-8 does not make dump throw.
std::string JsonText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// An object on one line, its members in the order given, spaced as people
// write them.
std::string JsonLine(const std::vector<std::pair<const char*, nlohmann::json>>& members) {
  std::string line = "{";
  for (const auto& [key, value] : members) {
    // A size of 1 means that only the brace is there, so the first member gets no comma. Joining
    // the pairs by hand keeps their order, while a plain nlohmann::json object would sort its
    // keys.
    line += (line.size() == 1 ? "" : ", ") + JsonText(key) + ": " + JsonText(value);
  }
  return line + "}\n";
}

}  // namespace

const char* ActionName(PlanAction action) {
  switch (action) {
    case PlanAction::kWrite: return "write";
    case PlanAction::kAlready: return "already";
    case PlanAction::kConflict: return "conflict";
    case PlanAction::kOverridden: return "overridden";
    case PlanAction::kMissing: return "missing";
  }
  return "";
}

std::string PlanText(const std::vector<PlanLine>& lines) {
  std::string text;
  for (const PlanLine& line : lines) {
    text += std::string(ActionName(line.action)) + '\t' + (line.number == 0 ? "-" : std::to_string(line.number)) +
            '\t' + line.name + '\t' + line.pack + (line.by.empty() ? "" : '\t' + line.by) + '\n';
  }
  return text;
}

std::string PlanJson(const std::vector<PlanLine>& lines) {
  std::string text;
  for (const PlanLine& line : lines) {
    std::vector<std::pair<const char*, nlohmann::json>> members = {
        {"row", line.number == 0 ? nlohmann::json() : nlohmann::json(line.number)},
        {"name", line.name},
        {"action", ActionName(line.action)},
        {"pack", line.pack}};
    if (!line.by.empty()) members.emplace_back("by", line.by);
    text += JsonLine(members);
  }
  return text;
}

}  // namespace pluckor
