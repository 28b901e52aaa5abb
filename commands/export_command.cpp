#include "commands/export_command.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "commands/command_rows.h"
#include "commands/command_text.h"
#include "commands/parallel_rows.h"
#include "texture/bmp_header.h"
#include "texture/bmp_writer.h"
#include "texture/file_names.h"
#include "texture/png_export.h"

namespace pluckor {
namespace {

// Encoding, comparing and writing the files take eight threads: measured on
// 30,000 rows on a 15-core machine, eight export into an empty folder 20 %
// faster than four and compare existing files 25 % faster; more gain
// nothing, as they only wait on the folder's lock in the file system.
constexpr int kExportWorkers = 8;
// The chunks around a PNG's image data and its palette at most.
constexpr std::int64_t kPngOverhead = 4096;

struct ExportTally {
  std::atomic<int> written = 0;
  std::atomic<int> skipped = 0;  // rows of a colour count that no file format takes
  bool stopped = false;
};

// Loads each header template once, for whichever worker needs it first;
// after that the workers read it without taking the lock. A load that fails
// leaves its slot empty, so the next row that needs it tries again.
class SharedTemplates {
 public:
  const ByteArray& For(std::int32_t colors) {
    std::atomic<const ByteArray*>& slot = colors == 16 ? header16_ : header256_;
    if (const ByteArray* header = slot.load(std::memory_order_acquire)) return *header;
    const std::lock_guard lock(mutex_);
    const ByteArray& header = templates_.For(colors);
    slot.store(&header, std::memory_order_release);
    return header;
  }

 private:
  std::atomic<const ByteArray*> header256_{nullptr};
  std::atomic<const ByteArray*> header16_{nullptr};
  std::mutex mutex_;
  HeaderTemplates templates_;
};

// Decoding a PNG file costs a fraction of encoding one, so a file already
// there is looked at first, and written only when it shows something else.
// A file of more than this many times the record's bytes is never the
// export's own and is written anew unread.
constexpr std::int64_t kLargestPngPerRecordByte = 2;

void WritePng(const file_access::WriteFolder& folder, const std::string& name, const TextureRecord& record) {
  ByteArray png;
  folder.WriteNewUnlessHeld(
      name, [&record](std::span<const std::uint8_t> held) { return PngShowsRecord(held, record); },
      kLargestPngPerRecordByte * static_cast<std::int64_t>(record.bytes().size()) + kPngOverhead,
      [&]() -> const ByteArray& {
        png = BuildExportedPng(record);
        return png;
      });
}

// A BMP file already there is compared piece by piece with the record, and
// the file is made only when it differs.
void WriteBmp(const file_access::WriteFolder& folder, const std::string& name, const TextureRecord& record,
              const ByteArray& headerTemplate) {
  ByteArray bmp;
  folder.WriteNewUnlessHeld(
      name,
      [&](std::span<const std::uint8_t> held) { return BmpShowsRecord(held, record, headerTemplate); },
      ExportedBmpSize(record), [&]() -> const ByteArray& {
        bmp = BuildExportedBmp(record, headerTemplate);
        return bmp;
      });
}

// Exports the rows numbered `numbers`, each row's file written whole by one
// of the workers. The archive's identity is checked before the first row and
// after the last, not per record.
void ExportRows(const TextureList& list, const ArchiveBytes& archive, const std::vector<int>& numbers,
                const RowFileNames& files, ImageFormat format, const file_access::WriteFolder& folder,
                Messages& messages, ExportTally& tally) {
  if (numbers.empty()) return;
  archive.RequireUnchanged();
  // The workers touch neither the list nor `files`, only what they hold now.
  struct Job {
    const TextureRow* row;
    const std::string* name;
  };
  std::vector<Job> jobs;
  jobs.reserve(numbers.size());
  for (const int number : numbers) jobs.push_back({&list.Row(number), &files.For(number)});
  SharedTemplates templates;
  tally.stopped = VisitRowsInParallel(jobs.size(), kExportWorkers, messages, [&](std::size_t index) {
                    const TextureRow& row = *jobs[index].row;
                    const std::int32_t colors = row.colors;
                    if (!HeaderTemplateName(colors)) {
                      ++tally.skipped;
                      return;
                    }
                    const TextureRecord record = TextureRecord::ReadFromCheckedArchive(archive, row);
                    if (format == ImageFormat::kPng) {
                      WritePng(folder, *jobs[index].name, record);
                    } else {
                      WriteBmp(folder, *jobs[index].name, record, templates.For(colors));
                    }
                    ++tally.written;
                  }).stopped;
  archive.RequireUnchanged();
}

// Removes what an export of this list killed before its renames left: the
// temporary files of the rows' own file names. The rows' names are gathered
// only when the folder holds a file of the temporary files' pattern at all.
int RemoveLeftovers(const std::vector<file_access::LeftoverTemporary>& found, const TextureList& list,
                    const RowFileNames& files, const file_access::WriteFolder& folder) {
  if (found.empty()) return 0;
  std::unordered_set<std::string_view> names;
  names.reserve(static_cast<std::size_t>(list.RowCount()));
  for (int number = 1; number <= list.RowCount(); ++number) names.insert(files.For(number));
  int removed = 0;
  for (const file_access::LeftoverTemporary& leftover : found) {
    if (names.contains(leftover.target) && folder.Remove(leftover.name)) ++removed;
  }
  return removed;
}

// An export that failed after it wrote some of its files: how many, then
// why it stopped. The failed file's own words that it was not written give
// way to the count.
FailureError CutShort(Failure failure, int written, std::size_t total, const std::string& folder) {
  constexpr std::string_view kNotWritten = "; no file was written";
  if (failure.reason.ends_with(kNotWritten)) failure.reason.resize(failure.reason.size() - kNotWritten.size());
  failure.reason = std::to_string(written) + " of " + CountOf(total, "file", "files") + " written into " +
                   FolderName(folder) + "; " + FailureLine(failure);
  failure.file.clear();
  failure.position.reset();
  failure.row.clear();
  failure.kind = FailureKind::kOther;
  return FailureError(failure);
}

// Runs the export of `numbers` and says how it went, `done` first.
Outcome ExportAndReport(const TextureList& list, const ArchiveBytes& archive, const std::vector<int>& numbers,
                        ImageFormat format, const std::string& folder, Messages& messages, const std::string& done) {
  return RunCommand([&] {
    // Listing a folder of many files takes as long as comparing them, so
    // the folder is looked through while the rows' names are made and the
    // files written, and what an earlier export left is removed after the
    // last row: by then no temporary file of this export is left to mistake
    // for one.
    std::future<std::vector<file_access::LeftoverTemporary>> found = std::async(
        std::launch::async, [&] { return file_access::FindLeftoverTemporaries(folder.empty() ? "." : folder); });
    const RowFileNames files(list, FileExtension(format));
    // Every file is written relative to the folder, opened once.
    std::optional<file_access::WriteFolder> target;
    if (!numbers.empty()) target.emplace(folder);
    ExportTally tally;
    std::optional<FailureError> failed;
    try {
      if (target) ExportRows(list, archive, numbers, files, format, *target, messages, tally);
    } catch (const FailureError& error) {
      failed = error;
    }
    const std::vector<file_access::LeftoverTemporary> leftoverFiles = found.get();
    if (!target && !leftoverFiles.empty()) target.emplace(folder);
    const int leftovers = target ? RemoveLeftovers(leftoverFiles, list, files, *target) : 0;
    if (failed) {
      if (tally.written == 0) throw *failed;
      throw CutShort(failed->failure(), tally.written, numbers.size(), folder);
    }
    const std::string written =
        CountOf(static_cast<std::size_t>(tally.written), "file", "files") + " written into " + FolderName(folder);
    if (tally.stopped) return Outcome::Cancelled("Export stopped: " + written + ".");
    std::vector<std::string> notes{numbers.empty() ? std::string("0 textures: select rows first") : written};
    if (tally.skipped > 0) {
      notes.push_back(std::to_string(tally.skipped) + (tally.skipped == 1 ? " row was" : " rows were") +
                      " skipped: only textures of 256 or 16 colours can be exported.");
    }
    if (std::string renamed = RenamedRowsLine(list, files, numbers); !renamed.empty()) notes.push_back(renamed);
    if (leftovers > 0) {
      notes.push_back("Removed " + CountOf(static_cast<std::size_t>(leftovers), "temporary file", "temporary files") +
                      " that an earlier export left unfinished.");
    }
    return Outcome::Completed(done, notes);
  });
}

}  // namespace

Outcome ExportSelected(const TextureList& list, const std::vector<int>& rows, const ArchiveBytes& archive,
                       Messages& messages, ImageFormat format, const std::string& folder) {
  if (list.RowCount() == 0) return Outcome::Completed("List Empty!");
  return ExportAndReport(list, archive, rows, format, folder, messages, "Textures extracted!");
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
  return ExportEveryRow(list, archive, messages, format, folder);
}

Outcome ExportEveryRow(const TextureList& list, const ArchiveBytes& archive, Messages& messages, ImageFormat format,
                       const std::string& folder) {
  if (list.RowCount() == 0) return Outcome::Completed("List Empty!");
  return ExportAndReport(list, archive, AllRows(list), format, folder, messages, "All files extracted!");
}

}  // namespace pluckor
