#include "commands/export_command.h"

#include <algorithm>
#include <vector>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "commands/command_rows.h"
#include "commands/command_text.h"
#include "texture/bmp_header.h"
#include "texture/bmp_writer.h"
#include "texture/file_names.h"
#include "texture/png_export.h"
#include "texture/row_values.h"

namespace pluckor {
namespace {

struct ExportTally {
  int written = 0;
  int skipped = 0;  // rows of a colour count that no file format takes
  bool stopped = false;
};

// Exports the rows numbered `numbers`, one file at a time.
ExportTally ExportRows(const TextureList& list, const ArchiveBytes& archive, const std::vector<int>& numbers,
                       const RowFileNames& files, ImageFormat format, const std::string& folder, Messages& messages) {
  HeaderTemplates templates;
  ExportTally tally;
  tally.stopped = !VisitRows(numbers, messages, [&](int number) {
    const TextureRow& row = list.Row(number);
    const std::int32_t colors = RowValue(row, kColors);
    if (!HeaderTemplateName(colors)) {
      ++tally.skipped;
      return;
    }
    const TextureRecord record = TextureRecord::Read(archive, row);
    file_access::WriteNew(PathInFolder(folder, files.For(number)), format == ImageFormat::kPng
                                                 ? BuildExportedPng(record)
                                                 : BuildExportedBmp(record, templates.For(colors)));
    ++tally.written;
  });
  return tally;
}

// Runs the export of `numbers` and says how it went, `done` first.
Outcome ExportAndReport(const TextureList& list, const ArchiveBytes& archive, const std::vector<int>& numbers,
                        ImageFormat format, const std::string& folder, Messages& messages, const std::string& done) {
  return RunCommand([&] {
    const RowFileNames files(list, FileExtension(format));
    const ExportTally tally = ExportRows(list, archive, numbers, files, format, folder, messages);
    const std::string written =
        CountOf(static_cast<std::size_t>(tally.written), "file", "files") + " written into " + FolderName(folder);
    if (tally.stopped) return Outcome::Cancelled("Export stopped: " + written + ".");
    std::vector<std::string> notes{numbers.empty() ? std::string("0 textures: select rows first") : written};
    if (tally.skipped > 0) {
      notes.push_back(std::to_string(tally.skipped) + (tally.skipped == 1 ? " row was" : " rows were") +
                      " skipped: only textures of 256 or 16 colours can be exported.");
    }
    if (std::string renamed = RenamedRowsLine(list, files, numbers); !renamed.empty()) notes.push_back(renamed);
    return Outcome::Completed(done, notes);
  });
}

}  // namespace

Outcome ExportSelected(const TextureList& list, const ArchiveBytes& archive, Messages& messages, ImageFormat format,
                       const std::string& folder) {
  if (list.RowCount() == 0) return Outcome::Completed("List Empty!");
  return ExportAndReport(list, archive, SelectedRows(list), format, folder, messages, "Textures extracted!");
}

Outcome ExportAll(const TextureList& list, const ArchiveBytes& archive, Messages& messages, ImageFormat format,
                  const std::string& folder) {
  if (list.RowCount() == 0) return Outcome::Completed("List Empty!");
  if (!messages.ConfirmOkCancel("Are you sure you want to Export All?")) return Outcome::Cancelled();
  if (list.RowCount() > kMaxExportAllRows) {
    return Outcome::Refused("All Textures can export at most " + std::to_string(kMaxExportAllRows) +
                            " rows; the list has " + std::to_string(list.RowCount()) +
                            ". Select the rows and use Selected Textures instead.");
  }
  std::vector<int> every(static_cast<std::size_t>(list.RowCount()));
  for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<int>(i) + 1;
  return ExportAndReport(list, archive, every, format, folder, messages, "All files extracted!");
}

}  // namespace pluckor
