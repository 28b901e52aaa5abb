#pragma once

#include <string>
#include <utility>
#include <vector>

#include "archive/in_place_write.h"
#include "archive/scan.h"
#include "archive/texture_list.h"
#include "commands/messages.h"
#include "commands/outcome.h"
#include "texture/image_format.h"

namespace pluckor {

// Writes the file of `format` of each of `rows` (numbered from 1, the front
// end's selection; named by RowFileNames,
// in `folder`, the working folder when empty) back over that texture's pixel
// bytes and palette, in place, into the archive that `scanned` was read from.
//
// Every selected row's file is read and checked first (ReadImportFile); a
// file that does not fit its texture refuses the whole command, with a line
// naming each such file and why, and nothing is written. Then the rows go
// into the archive in one WriteInPlace, each file read once more, whole. The
// files are checked and read on several threads. The closing message says how
// many textures were written where, and names the rows whose palette was
// rebuilt and those whose files are numbered.
//
// With `writeBack` kEveryCopy, each selected row's file goes as well into
// every other row that holds a copy of its texture (see FindCopies) before
// the command, in the same journal entry; two selected rows that are copies
// of each other refuse the command, as either file could be meant.
//
// `facts`, when given, receives what the import did in facts rather than
// words, for a front end that says it its own way (the file watch).
struct ImportFacts {
  InPlaceReport written;
  // Each picture that could not be imported and why, phrased to follow the
  // file's name: {"3_face.png", "is 20 × 20, but the texture is 16 × 16"}.
  std::vector<std::pair<std::string, std::string>> refusedFiles;
  // The copies written besides the selected rows, by their rows' texts.
  std::vector<std::string> copiesWritten;
};
enum class WriteBack { kSelectedRows, kEveryCopy };
Outcome ImportSelected(const TextureList& list, const std::vector<int>& rows, ArchiveBytes& scanned,
                       Messages& messages, ImageFormat format = ImageFormat::kBmp, const std::string& folder = {},
                       ImportFacts* facts = nullptr, WriteBack writeBack = WriteBack::kSelectedRows);

// Import in the window's preview mode, which acts on no row: it says how to
// get back to the list and writes nothing.
Outcome ImportInPreviewMode();

}  // namespace pluckor
