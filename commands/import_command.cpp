#include "commands/import_command.h"

#include <string>
#include <vector>

#include "archive/failure.h"
#include "archive/in_place_write.h"
#include "commands/command_rows.h"
#include "commands/command_text.h"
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

// Every selected row's file, read and checked before anything is written.
struct PreparedImport {
  std::vector<RecordPatch> patches;
  std::vector<Failure> refusals;      // one per file that cannot be imported
  bool lengthOnly = false;            // some file's length is its only problem
  std::vector<std::string> changed;   // rows whose palette took new colours
  bool stopped = false;
};

PreparedImport Prepare(const TextureList& list, const ArchiveBytes& scanned, const std::vector<int>& numbers,
                       const RowFileNames& files, ImageFormat format, Messages& messages) {
  PreparedImport prepared;
  prepared.stopped = !VisitRows(numbers, messages, [&](int number) {
    const TextureRow& row = list.Row(number);
    const std::string& name = files.For(number);
    try {
      const TextureRecord record = TextureRecord::Read(scanned, row);
      ImportedBody body = ReadImportFile(record, name, format);
      if (!body.paletteChange.empty()) {
        prepared.changed.push_back(row.text + " (" + name + ", " + body.paletteChange + ")");
      }
      prepared.patches.push_back({row.text, record.placement().offset + kRecordHeaderSize, std::move(body.bytes)});
    } catch (const FailureError& error) {
      const Failure& failure = error.failure();
      // A picture's refusal names no file: it is phrased to follow the name.
      prepared.refusals.push_back(failure.file.empty() ? Failure{{}, std::nullopt, name + " " + failure.reason + "."}
                                                       : failure);
      prepared.lengthOnly = prepared.lengthOnly || failure.kind == FailureKind::kLength;
    }
  });
  return prepared;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

Outcome ImportInPreviewMode() { return Outcome::Completed(kImportNeedsTheList); }

Outcome ImportSelected(const TextureList& list, ArchiveBytes& scanned, Messages& messages, ImageFormat format) {
  const std::vector<int> numbers = SelectedRows(list);
  if (numbers.empty()) return Outcome::Completed(kImported, {"0 textures: select rows first"});
  return RunCommand([&] {
    // Refused once here, not once for every row's record.
    scanned.RequireUnchanged();
    RequireRecordsApart(list, numbers);
    const RowFileNames files(list, FileExtension(format));
    const PreparedImport prepared = Prepare(list, scanned, numbers, files, format, messages);
    if (prepared.stopped) {
      return Outcome::Cancelled("Import stopped before writing: nothing was written into " + scanned.name + ".");
    }
    if (!prepared.refusals.empty()) {
      return Outcome::Failed(prepared.refusals, prepared.lengthOnly ? "Import file is incorrect size" : "",
                             "Nothing was written into " + scanned.name + ".");
    }
    InPlaceReport report;
    const auto total = static_cast<int>(prepared.patches.size());
    const int written = WriteRecordPatches(
        scanned, "import", prepared.patches, [&](int done, int all) { return messages.Progress(done, all); },
        &report);
    std::vector<std::string> notes{report.Describe()};
    if (!prepared.changed.empty()) {
      notes.push_back("These rows got a new palette for colours their files hold and the old one did not: " +
                      Joined(prepared.changed));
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
