#include "commands/import_command.h"

#include <fcntl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/in_place_write.h"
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

// A row whose file was checked: what the write needs to make its new bytes
// again from the old ones.
struct CheckedRow {
  int number = 0;
  TexturePlacement placement;
};

// Every selected row's file, checked before anything is written, and what
// the write needs of each row.
struct CheckedImport {
  std::vector<CheckedRow> rows;
  std::vector<PlannedWrite> plan;
  std::vector<Failure> refusals;     // one per file that cannot be imported
  std::vector<std::pair<std::string, std::string>> refusedFiles;  // the pictures among them, by name
  bool lengthOnly = false;           // some file's length is its only problem
  std::vector<std::string> changed;  // rows whose palette took new colours
  bool stopped = false;
};

// The parts of the row's record that deciding on a file that needs decoding
// takes: the header and the palette at its end. The pixel bytes between are
// left as zeros; the write reads the whole record once, under the lock, and
// makes the body from it then.
TextureRecord RecordForChecking(const ArchiveBytes& scanned, const TextureRow& row,
                                const TexturePlacement& placement) {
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
  const file_access::RegularFile file = file_access::OpenRegularFile(name, O_RDONLY, "cannot open");
  if (file.identity.size < kBmpHeaderSize) return false;
  ByteArray header(static_cast<std::size_t>(kBmpHeaderSize));
  file_access::ReadAt(name, file.descriptor.get(), header.data(), kBmpHeaderSize, 0);
  return IsExportedBmp(header, file.identity.size, texture);
}

CheckedImport Check(const TextureList& list, const ArchiveBytes& scanned, const std::vector<int>& numbers,
                    const RowFileNames& files, ImageFormat format, const std::string& folder, Messages& messages) {
  CheckedImport checked;
  checked.stopped = !VisitRows(numbers, messages, [&](int number) {
    const TextureRow& row = list.Row(number);
    const std::string name = PathInFolder(folder, files.For(number));
    const TexturePlacement placement = TexturePlacement::Of(row);
    // A record outside the archive concerns the archive, not the file: it
    // stops the check.
    if (!RangeFits(placement.offset, placement.filesize, scanned.size())) {
      throw FailureError({scanned.name, placement.offset,
                          "row " + row.text + ": the record of " + std::to_string(placement.filesize) +
                              " bytes lies outside the archive (length " + std::to_string(scanned.size()) + ")"});
    }
    try {
      if (format != ImageFormat::kBmp || !IsExportedBmpOnDisk(name, placement)) {
        const ImportedBody body = ReadImportFile(RecordForChecking(scanned, row, placement), name, format);
        if (const std::optional<PaletteChange>& change = body.paletteChange) {
          const std::string how =
              change->coloursMerged == 0
                  ? CountOf(change->entriesChanged, "colour added", "colours added")
                  : "reduced to " + std::to_string(placement.colors) + " colours, " +
                        CountOf(change->entriesChanged, "entry", "entries") + " changed";
          checked.changed.push_back(row.text + " (" + name + ", " + change->pictureKind + ", " + how + ")");
        }
      }
      // The whole record, its header written back as it is, so that the
      // write's one read of it serves both the new bytes and the journal.
      checked.plan.push_back({row.text, placement.offset, placement.filesize});
      checked.rows.push_back({number, placement});
    } catch (const FailureError& error) {
      const Failure& failure = error.failure();
      if (failure.file.empty()) checked.refusedFiles.emplace_back(name, failure.reason);
      // A picture's refusal names no file: it is phrased to follow the name.
      checked.refusals.push_back(failure.file.empty() ? Failure{{}, std::nullopt, name + " " + failure.reason + "."}
                                                      : failure);
      checked.lengthOnly = checked.lengthOnly || failure.kind == FailureKind::kLength;
    }
  });
  return checked;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

Outcome ImportInPreviewMode() { return Outcome::Completed(kImportNeedsTheList); }

Outcome ImportSelected(const TextureList& list, ArchiveBytes& scanned, Messages& messages, ImageFormat format,
                       const std::string& folder, ImportFacts* facts) {
  const std::vector<int> numbers = SelectedRows(list);
  if (numbers.empty()) return Outcome::Completed(kImported, {"0 textures: select rows first"});
  return RunCommand([&] {
    // Refused once here, not once for every row's record; the write checks
    // again, under the lock.
    scanned.RequireUnchanged();
    RequireRecordsApart(list, numbers);
    const RowFileNames files(list, FileExtension(format));
    const CheckedImport checked = Check(list, scanned, numbers, files, format, folder, messages);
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
      const CheckedRow& row = checked.rows[index];
      const std::string name = PathInFolder(folder, files.For(row.number));
      const TextureRecord record = TextureRecord::FromBytes(ByteArray(old.begin(), old.end()), row.placement,
                                                            scanned.name, list.Row(row.number).text);
      try {
        const ImportedBody body = ReadImportFile(record, name, format);
        if (body.bytes.size() + kRecordHeaderSize != out.size()) throw Refusal("changed size");
        std::copy(old.begin(), old.begin() + kRecordHeaderSize, out.begin());
        std::copy(body.bytes.begin(), body.bytes.end(), out.begin() + kRecordHeaderSize);
      } catch (const FailureError& error) {
        if (!error.failure().file.empty()) throw;
        throw FailureError({{}, std::nullopt, name + " " + error.failure().reason + ", after it was checked"});
      }
    };
    InPlaceReport report;
    const auto total = static_cast<int>(checked.plan.size());
    const int written = WriteInPlace(
        scanned, "import", checked.plan, bodyOf, [&](int done, int all) { return messages.Progress(done, all); },
        &report);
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
