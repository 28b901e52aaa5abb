#include "commands/import_command.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/in_place_write.h"
#include "archive/parallel_for.h"
#include "archive/regular_file.h"
#include "commands/command_rows.h"
#include "commands/command_text.h"
#include "commands/journal_text.h"
#include "commands/palette_text.h"
#include "texture/bmp_header.h"
#include "texture/file_names.h"
#include "texture/import_file.h"
#include "texture/record_bounds.h"
#include "texture/record_copies.h"

namespace pluckor {
namespace {

const char* const kImported = "Files Imported Successfully!";
const char* const kImportNeedsTheList =
    "Import works on the rows of the list: click the picture to return to the list, select the rows and choose "
    "Import again. Nothing was written.";

// One selected row as the check and the write need it, taken from the list
// beforehand: the threads that read the files never touch the list, which
// the window's model behind it does not allow.
struct ImportRow {
  std::string text;
  std::string file;  // the path of the row's file
  TexturePlacement placement;
};

// Every selected row's file, checked before anything is written, and what
// the write needs of each row.
struct CheckedImport {
  std::vector<const ImportRow*> rows;  // those whose files can be imported, in list order
  std::vector<PlannedWrite> plan;
  std::vector<Failure> refusals;     // one per file that cannot be imported
  std::vector<std::pair<std::string, std::string>> refusedFiles;  // the pictures among them, by name
  bool lengthOnly = false;           // some file's length is its only problem
  // Rows as the closing lines name them: those whose palette took new
  // colours, whose file's palette order was set aside, and whose pixels kept
  // archive entries beyond their file's palette.
  std::vector<std::string> changed;
  std::vector<std::string> reordered;
  std::vector<std::string> kept;
  bool stopped = false;
};

// What the check found of one row's file.
struct FileCheck {
  std::optional<Failure> refusal;
  std::optional<PaletteChange> paletteChange;
};

// The row's record as the check reads it: whole for a file that needs
// decoding, whose colours are mapped knowing the pixels' indices; for
// deciding whether a file is the export's own, only the header and the
// palette at its end, the pixel bytes between left as zeros. The write reads
// the whole record once more, under the lock, and makes the body from it
// then.
TextureRecord RecordForChecking(const ArchiveBytes& scanned, const ImportRow& row, bool withPixels) {
  const TexturePlacement& placement = row.placement;
  ByteArray bytes(static_cast<std::size_t>(placement.filesize));
  const std::int64_t header = std::min<std::int64_t>(kRecordHeaderSize, placement.filesize);
  const std::int64_t palette = 4 * std::int64_t{placement.colors};
  if (!withPixels && palette >= 0 && palette <= placement.filesize - header) {
    scanned.ReadInto(placement.offset, header, bytes.data());
    scanned.ReadInto(placement.offset + placement.filesize - palette, palette,
                     bytes.data() + (placement.filesize - palette));
  } else {
    scanned.ReadInto(placement.offset, placement.filesize, bytes.data());
  }
  return TextureRecord::FromBytes(std::move(bytes), placement, scanned.name, row.text);
}

// Whether the row's file is the export's own BMP at its texture's very
// length and with the record's palette, which the import takes byte for
// byte: its first bytes and its length decide it, and only the write reads
// it whole.
bool IsExportedBmpOnDisk(const std::string& name, const TextureRecord& record) {
  const file_access::RegularFile file = file_access::OpenRegularFile(name, {}, "cannot open");
  const std::int64_t headBytes = ExportedBmpHeadBytes(record.placement());
  if (file.identity.size < headBytes) return false;
  ByteArray head(static_cast<std::size_t>(headBytes));
  file_access::ReadAt(name, file.file.get(), head.data(), headBytes, 0);
  return IsExportedBmp(head, file.identity.size, record.placement(), record.BodyPalette());
}

FileCheck CheckFile(const ImportRow& row, const ArchiveBytes& scanned, ImageFormat format) {
  FileCheck found;
  try {
    if (format != ImageFormat::kBmp || !IsExportedBmpOnDisk(row.file, RecordForChecking(scanned, row, false))) {
      found.paletteChange = ReadImportFile(RecordForChecking(scanned, row, true), row.file, format).paletteChange;
    }
  } catch (const FailureError& error) {
    found.refusal = error.failure();
  }
  return found;
}

CheckedImport Check(const std::vector<ImportRow>& rows, const ArchiveBytes& scanned, ImageFormat format,
                    Messages& messages) {
  // A record outside the archive concerns the archive, not a file: it stops
  // the check before any file is read.
  for (const ImportRow& row : rows) {
    const TexturePlacement& placement = row.placement;
    if (!RangeFits(placement.offset, placement.filesize, scanned.size())) {
      throw FailureError({scanned.name, placement.offset,
                          "row " + row.text + ": the record of " + std::to_string(placement.filesize) +
                              " bytes lies outside the archive (length " + std::to_string(scanned.size()) + ")"});
    }
  }
  // The files are opened and read on several threads: with thousands of
  // small files, the system calls are most of the time.
  std::vector<FileCheck> found(rows.size());
  CheckedImport checked;
  const auto total = static_cast<int>(rows.size());
  checked.stopped = !ForEachInParallel(
      rows.size(), kRowThreads, [&](std::size_t k) { found[k] = CheckFile(rows[k], scanned, format); },
      [&](std::size_t done) { return messages.Progress(static_cast<int>(done), total); });
  if (checked.stopped) return checked;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const ImportRow& row = rows[k];
    if (const std::optional<Failure>& failure = found[k].refusal) {
      if (failure->file.empty()) checked.refusedFiles.emplace_back(row.file, failure->reason);
      // A picture's refusal names no file: it is phrased to follow the name.
      checked.refusals.push_back(failure->file.empty()
                                     ? Failure{{}, std::nullopt, row.file + " " + failure->reason + "."}
                                     : *failure);
      checked.lengthOnly = checked.lengthOnly || failure->kind == FailureKind::kLength;
      continue;
    }
    if (const std::optional<PaletteChange>& change = found[k].paletteChange) {
      if (change->NewColours()) {
        checked.changed.push_back(row.text + " (" + row.file + ", " + change->pictureKind + ", " +
                                  NewColoursWords(*change, row.placement.colors) + ")");
      }
      if (change->fileOrderSetAside) checked.reordered.push_back(row.text + " (" + row.file + ")");
      if (!change->keptEntries.empty()) {
        checked.kept.push_back(row.text + " (" + row.file + ": " + EntryList(change->keptEntries) + ")");
      }
    }
    // The whole record, its header written back as it is, so that the
    // write's one read of it serves both the new bytes and the journal.
    checked.plan.push_back({row.text, row.placement.offset, row.placement.filesize});
    checked.rows.push_back(&row);
  }
  return checked;
}

// The rows that hold a copy of a selected row's texture, each taking that
// row's file: `copyOf[k]` are the copies of `numbers[k]`, which are in list
// order.
std::vector<std::vector<int>> CopiesOfSelected(const TextureList& list, const ArchiveBytes& scanned,
                                               const std::vector<int>& numbers) {
  const std::vector<std::vector<ArchiveRow>> groups = FindCopies({{&list, &scanned}});
  std::vector<std::vector<int>> copyOf;
  copyOf.reserve(numbers.size());
  for (const int number : numbers) {
    copyOf.push_back(CopiesOf(groups, number));
    for (const int copy : copyOf.back()) {
      if (std::binary_search(numbers.begin(), numbers.end(), copy)) {
        throw FailureError({scanned.name, std::nullopt,
                            "rows " + list.Row(number).text + " and " + list.Row(copy).text +
                                " hold copies of one texture: to write every copy, select only one of them",
                            list.Row(number).text});
      }
    }
  }
  return copyOf;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// "2 copies written as well: 5_face, 9_face"
std::string CopiesLine(const TextureList& list, const std::vector<int>& copies) {
  if (copies.empty()) return "0 copies: no other row holds the texture of a row imported";
  std::vector<std::string> names;
  for (const int copy : copies) names.push_back(list.Row(copy).text);
  return CountOf(copies.size(), "copy", "copies") + " written as well: " + Joined(names);
}

}  // namespace

Outcome ImportInPreviewMode() { return Outcome::Completed(kImportNeedsTheList); }

Outcome ImportSelected(const TextureList& list, const std::vector<int>& numbers, ArchiveBytes& scanned,
                       Messages& messages, ImageFormat format, const std::string& folder, ImportFacts* facts,
                       WriteBack writeBack) {
  if (numbers.empty()) return Outcome::Completed(kImported, {"0 textures: select rows first"});
  return RunCommand([&] {
    // Refused once here, not once for every row's record; the write checks
    // again, under the lock.
    scanned.RequireUnchanged();
    RequireRecordsApart(list, numbers);
    const std::vector<std::vector<int>> copyOf =
        writeBack == WriteBack::kEveryCopy ? CopiesOfSelected(list, scanned, numbers) : std::vector<std::vector<int>>{};
    const RowFileNames files(list, FileExtension(format));
    std::vector<ImportRow> rows;
    rows.reserve(numbers.size());
    for (const int number : numbers) {
      const TextureRow& row = list.Row(number);
      rows.push_back({row.text, PathInFolder(folder, files.For(number)), TexturePlacement::Of(row)});
    }
    CheckedImport checked = Check(rows, scanned, format, messages);
    if (checked.stopped) {
      return Outcome::Cancelled("Import stopped before writing: nothing was written into " + scanned.name + ".");
    }
    if (!checked.refusals.empty()) {
      if (facts) facts->refusedFiles = checked.refusedFiles;
      return Outcome::Failed(checked.refusals, checked.lengthOnly ? "Import file is incorrect size" : "",
                             "Nothing was written into " + scanned.name + ".");
    }
    // A copy takes its selected row's file over its own record, whose body is
    // the same; only its header may differ.
    std::vector<ImportRow> copies;
    std::vector<int> copyNumbers;
    if (!copyOf.empty()) {
      for (const ImportRow* row : checked.rows) {
        for (const int copy : copyOf[static_cast<std::size_t>(row - rows.data())]) {
          copies.push_back({list.Row(copy).text, row->file, TexturePlacement::Of(list.Row(copy))});
          copyNumbers.push_back(copy);
        }
      }
      std::sort(copyNumbers.begin(), copyNumbers.end());
      RequireRecordsApart(list, copyNumbers);
      for (const ImportRow& copy : copies) {
        checked.plan.push_back({copy.text, copy.placement.offset, copy.placement.filesize});
        checked.rows.push_back(&copy);
      }
    }
    // Each row's new bytes are made again from its file and the record as
    // the write reads it under the lock, which is also the journal's old
    // bytes: one read of every record, and memory for one batch of rows.
    const auto bodyOf = [&](std::size_t index, std::span<const std::uint8_t> old, std::span<std::uint8_t> out) {
      const ImportRow& row = *checked.rows[index];
      try {
        std::copy(old.begin(), old.begin() + kRecordHeaderSize, out.begin());
        const std::size_t palette = 4 * static_cast<std::size_t>(std::max(row.placement.colors, 0));
        ImportFileInto(
            row.placement, row.file, format, palette <= old.size() ? old.last(palette) : old.first(0),
            [&] { return TextureRecord::FromBytes(ByteArray(old.begin(), old.end()), row.placement, scanned.name, row.text); },
            out.subspan(kRecordHeaderSize));
      } catch (const FailureError& error) {
        if (!error.failure().file.empty()) throw;
        throw FailureError({{}, std::nullopt, row.file + " " + error.failure().reason + ", after it was checked"});
      }
    };
    InPlaceReport report;
    const auto total = static_cast<int>(checked.plan.size());
    const int written = WriteInPlace(
        scanned, "import", checked.plan, bodyOf, [&](int done, int all) { return messages.Progress(done, all); },
        &report, kWriteBatchBytes, kRowThreads);
    if (facts) facts->written = report;
    if (facts && written == total) {
      for (const int copy : copyNumbers) facts->copiesWritten.push_back(list.Row(copy).text);
    }
    std::vector<std::string> notes = InPlaceLines(report, scanned.name);
    if (!checked.changed.empty()) {
      notes.push_back("These rows got a new palette for colours their files hold and the old one did not: " +
                      Joined(checked.changed));
    }
    if (!checked.reordered.empty()) {
      notes.push_back("These rows' files list their palette in another order than the archive, so the file's order "
                      "was not used: each pixel took the archive's entry of its colour: " +
                      Joined(checked.reordered));
    }
    if (!checked.kept.empty()) {
      notes.push_back("These rows' files use palette entries beyond the end of their palette, and those pixels kept "
                      "the archive's colour: " +
                      Joined(checked.kept));
    }
    if (std::string renamed = RenamedRowsLine(list, files, numbers); !renamed.empty()) notes.push_back(renamed);
    if (writeBack == WriteBack::kEveryCopy && written == total) notes.push_back(CopiesLine(list, copyNumbers));
    if (written < total) {
      return Outcome::Cancelled("Import stopped after " + std::to_string(written) + " of " + std::to_string(total) +
                                    " textures; what it wrote stays written, and Undo takes it back.",
                                notes);
    }
    return Outcome::Completed(kImported, notes);
  });
}

}  // namespace pluckor
