/*
 * Lists groups of copied records across several archives, one line per group, by formatting what
 * FindCopies returns.
 */
#include "commands/copies_command.h"

namespace pluckor {

ListedText CopiesText(const std::vector<ListedArchive>& archives, const std::vector<std::string>& names) {
  ListedText listed;
  listed.outcome = RunCommand([&] {
    for (const std::vector<ArchiveRow>& group : FindCopies(archives)) {
      std::string line;
      for (const ArchiveRow& row : group) {
        // One index serves both `names` and `archives`, so the two must match in order and length.
        const auto archive = static_cast<std::size_t>(row.archive);
        line += (line.empty() ? "" : "\t") + names[archive] + ":" + std::to_string(row.number) + ":" +
                archives[archive].list->Row(row.number).text;
      }
      listed.text += line + '\n';
    }
    return Outcome::Completed();
  });
  return listed;
}

}  // namespace pluckor
