#pragma once

#include <string>
#include <vector>

#include "archive/archive_bytes.h"
#include "archive/texture_list.h"
#include "commands/messages.h"
#include "commands/outcome.h"
#include "pack/pack_plan.h"

namespace pluckor {

// One line of a stack's plan, as the front ends show it.
struct PlanLine {
  PlanAction action = PlanAction::kWrite;
  int number = 0;    // the archive's row, 0 when missing
  std::string name;  // the archive row's text; the pack row's name when missing
  std::string pack;  // the pack's file name
  std::string by;    // overridden: the file name of the pack that wins
};

struct ApplyOptions {
  PackMatch match = PackMatch::kNameAndOffset;
  // Writes the rows that do not conflict and lists the others, instead of
  // refusing the whole stack.
  bool skipConflicts = false;
};

// Plans the stack of texture packs `packPaths`, applied in that order (see
// PlanPackStack), into `lines` and writes nothing. Fails when a pack cannot
// be read, or is refused as a whole. `after`, when given, receives for each
// line that writes the whole record its row would get, its PNG checked as
// the write checks it, and nothing for the other lines.
Outcome PlanTexturePacks(const TextureList& list, const ArchiveBytes& scanned, const std::vector<std::string>& packPaths,
                         PackMatch match, std::vector<PlanLine>& lines, std::vector<ByteArray>* after = nullptr);

// Writes the stack of texture packs `packPaths` into the archive that
// `scanned` was read from, in place, as one undoable command: every planned
// write, after every pack row's PNG has been checked as an Import checks it
// and before the first byte is written. A conflict refuses the whole stack
// unless `options` skips conflicts; a pack that is damaged or hostile always
// does. `lines`, when given, receives the plan the command carried out, or
// refused.
Outcome ApplyTexturePacks(const TextureList& list, ArchiveBytes& scanned, const std::vector<std::string>& packPaths,
                          const ApplyOptions& options, Messages& messages, std::vector<PlanLine>* lines = nullptr);

// The same for one pack, by name and Offset, refused on any conflict.
Outcome ApplyTexturePack(const TextureList& list, ArchiveBytes& scanned, const std::string& packPath,
                         Messages& messages);

}  // namespace pluckor
