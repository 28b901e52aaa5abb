#include "commands/import_command.h"

#include <string>
#include <vector>

#include "archive/failure.h"
#include "archive/in_place_write.h"
#include "texture/bmp_header.h"
#include "commands/command_rows.h"
#include "texture/file_names.h"
#include "texture/import_file.h"
#include "texture/record_bounds.h"

namespace pluckor {
namespace {

const char* const kImportNeedsTheList =
    "Import works on the rows of the list: click the picture to return to the list, select the rows and choose "
    "Import again. Nothing was written.";

// Every selected row's file, read and checked before anything is written.
struct PreparedImport {
  std::vector<RecordPatch> patches;
  std::vector<Failure> refusals;      // one per file that cannot be imported
  std::vector<std::pair<std::string, std::string>> refusedFiles;  // the pictures refused, by name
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
    } catch (const PictureRefused& refused) {
      prepared.refusals.push_back({{}, std::nullopt, name + " " + refused.what() + "."});
      prepared.refusedFiles.emplace_back(name, refused.what());
      prepared.lengthOnly = prepared.lengthOnly || refused.lengthOnly();
    } catch (const FailureError& error) {
      prepared.refusals.push_back(error.failure());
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

Outcome ImportSelected(const TextureList& list, ArchiveBytes& scanned, Messages& messages, ImageFormat format,
                       ImportFacts* facts) {
  if (!list.IsVisible()) {
    messages.Inform(kImportNeedsTheList);
    return Outcome::Completed();
  }
  const std::vector<int> numbers = SelectedRows(list);
  if (numbers.empty()) {
    messages.Inform("Files Imported Successfully!\n0 textures: select rows first");
    return Outcome::Completed();
  }
  std::string text = "Files Imported Successfully!\n";
  bool stopped = false;
  try {
    // Refused once here, not once for every row's record.
    scanned.RequireUnchanged();
    RequireRecordsApart(list, numbers);
    const RowFileNames files(list, FileExtension(format));
    const PreparedImport prepared = Prepare(list, scanned, numbers, files, format, messages);
    if (prepared.stopped) {
      messages.Inform("Import stopped before writing: nothing was written into " + scanned.name + ".");
      return Outcome::Cancelled();
    }
    if (!prepared.refusals.empty()) {
      if (facts) facts->refusedFiles = prepared.refusedFiles;
      return Outcome::Failed(prepared.refusals, prepared.lengthOnly ? "Import file is incorrect size" : "",
                             "Nothing was written into " + scanned.name + ".");
    }
    InPlaceReport report;
    const auto total = static_cast<int>(prepared.patches.size());
    const int written = WriteRecordPatches(
        scanned, "import", prepared.patches, [&](int done, int all) { return messages.Progress(done, all); },
        &report);
    stopped = written < total;
    if (facts) facts->written = report;
    if (stopped) {
      text = "Import stopped after " + std::to_string(written) + " of " + std::to_string(total) +
             " textures; what it wrote stays written, and Undo takes it back.\n";
    }
    text += report.Describe();
    if (!prepared.changed.empty()) {
      text += "\nThese rows got a new palette for colours their files hold and the old one did not: " +
              Joined(prepared.changed);
    }
    if (const std::string renamed = RenamedRowsLine(list, files, numbers); !renamed.empty()) text += "\n" + renamed;
  } catch (const FailureError& error) {
    return Outcome::Failed(error);
  }
  messages.Inform(text);
  return stopped ? Outcome::Cancelled() : Outcome::Completed();
}

}  // namespace pluckor
