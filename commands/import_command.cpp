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
#include "texture/bmp_header.h"
#include "texture/file_names.h"
#include "texture/import_file.h"
#include "texture/record_bounds.h"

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
  std::vector<std::string> changed;  // rows whose palette took new colours
  bool stopped = false;
};

// What the check found of one row's file.
struct FileCheck {
  std::optional<Failure> refusal;
  std::optional<std::string> paletteChange;  // as the closing message names the row
};

// The parts of the row's record that deciding on a file that needs decoding
// takes: the header and the palette at its end. The pixel bytes between are
// left as zeros; the write reads the whole record once, under the lock, and
// makes the body from it then.
TextureRecord RecordForChecking(const ArchiveBytes& scanned, const ImportRow& row) {
  const TexturePlacement& placement = row.placement;
  ByteArray bytes(static_cast<std::size_t>(placement.filesize));
  const std::int64_t header = std::min<std::int64_t>(kRecordHeaderSize, placement.filesize);
  const std::int64_t palette = 4 * std::int64_t{placement.colors};
  if (palette >= 0 && palette <= placement.filesize - header) {
    scanned.ReadInto(placement.offset, header, bytes.data());
    scanned.ReadInto(placement.offset + placement.filesize - palette, palette,
                     bytes.data() + (placement.filesize - palette));
  } else {
    scanned.ReadInto(placement.offset, placement.filesize, bytes.data());
  }
  return TextureRecord::FromBytes(std::move(bytes), placement, scanned.name, row.text);
}

// Whether the row's file is the export's own BMP at its texture's very
// length, which the import takes byte for byte: its first bytes and its
// length decide it, and only the write reads it whole.
bool IsExportedBmpOnDisk(const std::string& name, const TexturePlacement& texture) {
  const file_access::RegularFile file = file_access::OpenRegularFile(name, {}, "cannot open");
  if (file.identity.size < kBmpHeaderSize) return false;
  ByteArray header(static_cast<std::size_t>(kBmpHeaderSize));
  file_access::ReadAt(name, file.file.get(), header.data(), kBmpHeaderSize, 0);
  return IsExportedBmp(header, file.identity.size, texture);
}

FileCheck CheckFile(const ImportRow& row, const ArchiveBytes& scanned, ImageFormat format) {
  FileCheck found;
  try {
    if (format != ImageFormat::kBmp || !IsExportedBmpOnDisk(row.file, row.placement)) {
      const ImportedBody body = ReadImportFile(RecordForChecking(scanned, row), row.file, format);
      if (const std::optional<PaletteChange>& change = body.paletteChange) {
        const std::string how =
            change->coloursMerged == 0
                ? CountOf(change->entriesChanged, "colour added", "colours added")
                : "reduced to " + std::to_string(row.placement.colors) + " colours, " +
                      CountOf(change->entriesChanged, "entry", "entries") + " changed";
        found.paletteChange = row.text + " (" + row.file + ", " + change->pictureKind + ", " + how + ")";
      }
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
    if (found[k].paletteChange) checked.changed.push_back(*found[k].paletteChange);
    // The whole record, its header written back as it is, so that the
    // write's one read of it serves both the new bytes and the journal.
    checked.plan.push_back({row.text, row.placement.offset, row.placement.filesize});
    checked.rows.push_back(&row);
  }
  return checked;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

Outcome ImportInPreviewMode() { return Outcome::Completed(kImportNeedsTheList); }

Outcome ImportSelected(const TextureList& list, const std::vector<int>& numbers, ArchiveBytes& scanned,
                       Messages& messages, ImageFormat format, const std::string& folder, ImportFacts* facts) {
  if (numbers.empty()) return Outcome::Completed(kImported, {"0 textures: select rows first"});
  return RunCommand([&] {
    // Refused once here, not once for every row's record; the write checks
    // again, under the lock.
    scanned.RequireUnchanged();
    RequireRecordsApart(list, numbers);
    const RowFileNames files(list, FileExtension(format));
    std::vector<ImportRow> rows;
    rows.reserve(numbers.size());
    for (const int number : numbers) {
      const TextureRow& row = list.Row(number);
      rows.push_back({row.text, PathInFolder(folder, files.For(number)), TexturePlacement::Of(row)});
    }
    const CheckedImport checked = Check(rows, scanned, format, messages);
    if (checked.stopped) {
      return Outcome::Cancelled("Import stopped before writing: nothing was written into " + scanned.name + ".");
    }
    if (!checked.refusals.empty()) {
      if (facts) facts->refusedFiles = checked.refusedFiles;
      return Outcome::Failed(checked.refusals, checked.lengthOnly ? "Import file is incorrect size" : "",
                             "Nothing was written into " + scanned.name + ".");
    }
    // Each row's new bytes are made again from its file and the record as
    // the write reads it under the lock, which is also the journal's old
    // bytes: one read of every record, and memory for one batch of rows.
    const auto bodyOf = [&](std::size_t index, std::span<const std::uint8_t> old, std::span<std::uint8_t> out) {
      const ImportRow& row = *checked.rows[index];
      try {
        std::copy(old.begin(), old.begin() + kRecordHeaderSize, out.begin());
        ImportFileInto(
            row.placement, row.file, format,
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
    std::vector<std::string> notes = InPlaceLines(report, scanned.name);
    if (!checked.changed.empty()) {
      notes.push_back("These rows got a new palette for colours their files hold and the old one did not: " +
                      Joined(checked.changed));
    }
    if (std::string renamed = RenamedRowsLine(list, files, numbers); !renamed.empty()) notes.push_back(renamed);
    if (written < total) {
      return Outcome::Cancelled("Import stopped after " + std::to_string(written) + " of " + std::to_string(total) +
                                    " textures; what it wrote stays written, and Undo takes it back.",
                                notes);
    }
    return Outcome::Completed(kImported, notes);
  });
}

}  // namespace pluckor
