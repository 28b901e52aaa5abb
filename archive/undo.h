#pragma once

#include <string>
#include <vector>

namespace pluckor {

// The command that an undo took back.
struct UndoneCommand {
  std::string command;            // "import", "alpha"
  std::vector<std::string> rows;  // its rows, in the order it wrote them
  bool interrupted = false;       // it had not finished
  bool resumed = false;           // an earlier undo of it was cut short
  std::vector<std::string> notices;
  // What is left: "undo journal CH.PAC.undo: 1 command, 2.0 KiB", or that
  // the journal was removed.
  std::string journalLeft;
};

// Puts back in the archive at `archivePath` the bytes that the last command
// not yet undone overwrote, under the archive's lock, then drops that command
// from the journal; the journal file goes with its last command. First every
// row's range must hold either the bytes that the command wrote or the old
// bytes; an interrupted command may also have one row half written, where it
// stopped. Anything else throws FailureError naming the row, and nothing is
// written. FailureError also says when there is nothing to undo, and when the
// last entry fails its checksum: such an entry is dropped, never applied.
UndoneCommand RestoreLastCommand(const std::string& archivePath);

}  // namespace pluckor
