#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "archive/journal_history.h"
#include "archive/texture_list.h"

namespace pluckor {

// A command's first row as thumbnails: before the command and after it.
struct FirstRowPictures {
  QImage before;
  QImage after;
  // Whether the after is what the command left; otherwise the range no
  // longer holds it, and the after is the archive now.
  bool afterChecked = false;
  // The command changed bytes that the thumbnails do not show (alpha among
  // the opaque values, an entry no shown pixel takes), so they look alike.
  bool lookAlike = false;
  // Why there are no thumbnails; empty when there are.
  QString missing;
};

// What the undo journal of an archive holds, read for the window's panels
// and questions: its commands in the order they ran, and where it is
// damaged. Reading never changes the journal.
struct JournalEntries {
  std::string path;
  std::vector<JournalCommand> commands;  // the intact ones, oldest first
  // One for each command when read with the listed rows, or why there are
  // none.
  std::vector<FirstRowPictures> pictures;
  std::string noPictures;
  // "CH.PAC.undo is damaged at byte 2245 (entry 2 of 3, "alpha")", and how
  // many commands a cut there loses.
  std::optional<std::string> damage;
  int commandsLostByCut = 0;
  // Why the journal could not be read; empty when it could, or when there
  // is none.
  std::string failure;
  bool busy = false;

  // With `thumbnailSide`, each command's first row also as thumbnails of
  // that many pixels at most, found in `listed`, the rows listed from the
  // archive.
  // Without `waitForLock`, nothing is read while another command holds the
  // archive's lock (`busy`).
  static JournalEntries Read(const std::string& archiveName, const TextureList* listed = nullptr,
                             int thumbnailSide = 0, bool waitForLock = true);
  // The question before a cut: what it loses and what it keeps.
  std::string CutQuestion() const;
};

}  // namespace pluckor
