/*
 * Turns the reports of in-place writes and undo into lines of text; it changes nothing itself.
 * InPlaceLines puts a report's notices ahead of WrittenLine, which appends JournalSizeLine when
 * there is a journal to name. JournalLeftLine falls back on the same size line while commands
 * remain to be undone.
 */
#include "commands/journal_text.h"

#include <cstdio>

#include "commands/command_text.h"

namespace pluckor {

std::string JournalSizeLine(const JournalSize& size) {
  std::string bytes = std::to_string(size.bytes) + " bytes";
  constexpr std::int64_t kKiB = 1024;
  // Below 10 KiB the exact byte count stays: 10239 gives "10239 bytes", 10240 gives "10.0 KiB",
  // and 10485760 switches to "10.0 MiB".
  if (size.bytes >= 10 * kKiB) {
    const bool mebibytes = size.bytes >= 10 * kKiB * kKiB;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(size.bytes) / (mebibytes ? kKiB * kKiB : kKiB),
                  mebibytes ? "MiB" : "KiB");
    bytes = text;
  }
  return "undo journal " + size.path + ": " + CountOf(size.commands, "command", "commands") + ", " + bytes;
}

std::string JournalLeftLine(const JournalLeft& left, const std::string& archiveName) {
  switch (left.state) {
    case JournalLeft::State::kCommands:
      return JournalSizeLine(left.size);
    case JournalLeft::State::kRemoved:
      return left.size.path + " removed: nothing is left to undo";
    case JournalLeft::State::kLeftEmpty:
      return left.size.path + " is left empty, as its folder cannot be written (" + left.reason +
             "): nothing is left to undo";
    case JournalLeft::State::kMarkedUndone:
      return archiveName + " is restored, but " + left.reason +
             "; the journal keeps the command marked as undone, and the next Undo drops it";
  }
  // Reached only by a state that none of the cases handles; the caller then gets an empty line.
  return {};
}

std::string WrittenLine(const InPlaceReport& report, const std::string& archiveName) {
  std::string line = CountOf(static_cast<std::size_t>(report.written), "row", "rows") + " written into " + archiveName;
  // An empty path means the report has no journal to name, so the line ends after the archive's
  // name.
  if (!report.journal.path.empty()) line += "; " + JournalSizeLine(report.journal);
  return line;
}

std::vector<std::string> InPlaceLines(const InPlaceReport& report, const std::string& archiveName) {
  std::vector<std::string> lines = report.notices;
  lines.push_back(WrittenLine(report, archiveName));
  return lines;
}

}  // namespace pluckor
