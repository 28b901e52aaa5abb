#pragma once

#include <string>
#include <vector>

#include "archive/in_place_write.h"
#include "archive/journal_size.h"

// The lines in which the commands that write in place, and undo, tell what
// they did and what the undo journal holds.
namespace pluckor {

// "undo journal CH.PAC.undo: 2 commands, 5.1 KiB"
std::string JournalSizeLine(const JournalSize& size);

// "undo journal CH.PAC.undo: 1 command, 2.0 KiB", "CH.PAC.undo removed:
// nothing is left to undo", and so on.
std::string JournalLeftLine(const JournalLeft& left, const std::string& archiveName);

// "3 rows written into CH.PAC; undo journal CH.PAC.undo: 2 commands, 5.1 KiB"
std::string WrittenLine(const InPlaceReport& report, const std::string& archiveName);

// What the journal showed before the command, then its WrittenLine.
std::vector<std::string> InPlaceLines(const InPlaceReport& report, const std::string& archiveName);

}  // namespace pluckor
