/*
 * Times an archive's commands against baselines that do comparable raw work, and can also run them
 * once untimed. Each entry point fills a Scanned first, since the rows and the archive bytes are
 * what the commands and baselines take as input. BenchmarkEngine then exports, reports and
 * previews before it imports and changes the alpha, because the last two write into the archive.
 * The import reads files that an export left behind, so a run of the writes alone makes those
 * files first. A failed command becomes an exception through Require and ends the run.
 */
#include "bench/engine_benchmarks.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "archive/scan.h"
#include "bench/baselines.h"
#include "bench/export_benchmarks.h"
#include "bench/timing.h"
#include "bench/write_benchmarks.h"
#include "commands/alpha_command.h"
#include "commands/command_rows.h"
#include "commands/export_command.h"
#include "commands/import_command.h"
#include "commands/preview_command.h"
#include "commands/report_command.h"
#include "commands/scan_command.h"
#include "texture/bmp_header.h"
#include "texture/file_names.h"
#include "texture/preview_pixels.h"

namespace pluckor::bench {
namespace {

// The slash at the end matters: file names are appended to it directly.
const std::string kBaselineFolder = "baseline/";
const std::string kAlphaText = "80";

// Before each timed run of a write, so that neither side pays for flushing
// what the other left in the disk cache.
void FlushWrites() { ::sync(); }

// The rows' offsets and sizes refer to the bytes in `archive`, so the two are filled by one scan
// and passed on together.
struct Scanned {
  PlainTextureList list;
  ArchiveBytes archive;
};

// Scans and selects every row, as Select All does in the window.
void ScanInto(const std::string& archiveName, Scanned& scanned) {
  Require(ScanArchive(archiveName, scanned.list, scanned.archive), "the scan");
}

// A row value widened, so that sums of offsets cannot overflow.
std::int64_t Value(const TextureRow& row, SubItem item) { return row.Value(item); }

// The untimed first save gives the report's length. The baseline then writes one file of that many
// filler bytes, so both sides put the same amount on the disk, and each timed save finds a report
// already there.
Result ListReport(const Scanned& scanned, int repetitions) {
  ConfirmingMessages messages;
  const std::string& name = scanned.archive.name;
  Require(SaveListReport(scanned.list, name), "Save To Text");
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(name + ".txt"));
  const std::vector<PlannedFile> file{{kBaselineFolder + name + ".txt", size}};
  const AlignedBuffer filler(size);
  const MedianPair times =
      MeasurePair(repetitions,
                  {FlushWrites, [&] { Require(SaveListReport(scanned.list, name), "Save To Text"); }},
                  {FlushWrites, [&] { WriteFiles(file, filler.data()); }});
  return {"list report", name, times.operation, times.baseline, Goal::Ratio(2), "create + write"};
}

// The row of `colors` colours with the most pixels.
const TextureRow* LargestTexture(const PlainTextureList& list, std::int32_t colors) {
  // Stays null when no row has `colors` colours, so callers must test the result. The pointer
  // refers to a row inside the list and holds only as long as that row stays in place.
  const TextureRow* largest = nullptr;
  for (const TextureRow& row : list.rows()) {
    if (row.colors != colors) continue;
    // With a strict comparison the first of several equally large textures is kept.
    if (!largest || Value(row, kWidth) * Value(row, kHeight) > Value(*largest, kWidth) * Value(*largest, kHeight)) {
      largest = &row;
    }
  }
  return largest;
}

// Gives no result when the archive has no texture of `colors` colours. The baseline is a bare
// palette lookup for each pixel over the same record, with the reading of the record and the
// building of the table left outside the timing.
std::optional<Result> Preview(const Scanned& scanned, std::int32_t colors, int repetitions) {
  const TextureRow* row = LargestTexture(scanned.list, colors);
  if (!row) return std::nullopt;
  const auto width = static_cast<int>(Value(*row, kWidth));
  const auto length = static_cast<int>(Value(*row, kHeight));
  PixelSurface surface(width, length, 0);
  const auto preview = [&] { Require(PreviewRow(*row, scanned.archive, surface), "the preview"); };

  const ByteArray record = scanned.archive.Read(Value(*row, kOffset), Value(*row, kFilesize));
  // The palette is the end of the record, four bytes to a colour: the last 1024 bytes for 256
  // colours, the last 64 for 16.
  const std::uint8_t* palette = record.data() + Value(*row, kFilesize) - 4 * colors;
  std::array<ColourRef, 256> lookup{};
  // Takes the first three bytes of each entry and skips the fourth. With 16 colours the entries
  // from 16 on stay zero.
  for (int i = 0; i < colors; ++i) lookup[i] = MakeColourRef(palette[4 * i], palette[4 * i + 1], palette[4 * i + 2]);
  std::vector<ColourRef> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(length));
  const auto pixelPass = [&] {
    // The pixels start 64 bytes into the record.
    const std::uint8_t* pixels = record.data() + 64;
    if (colors == 256) PixelPass256(pixels, out.size(), lookup.data(), out.data());
    // One byte holds two pixels of 16 colours, hence half the count: a 64x64 texture has 4096
    // pixels in 2048 bytes.
    if (colors == 16) PixelPass16(pixels, out.size() / 2, lookup.data(), out.data());
    // Nothing else reads `out`, so without this a compiler could drop the very stores being timed.
    KeepStores(out.data());
  };

  // One preview takes microseconds, so each timed run makes many.
  const int calls = CallsLasting(0.005, preview);
  // `run` and `calls` are captured by value because the returned function is called after this
  // lambda's parameter is gone.
  const auto repeated = [calls](const std::function<void()>& run) {
    return [calls, run] {
      for (int i = 0; i < calls; ++i) run();
    };
  };
  const MedianPair times = MeasurePair(repetitions, {{}, repeated(preview)}, {{}, repeated(pixelPass)});
  // Both times cover `calls` repetitions and are divided back to one: 5 ms for 1000 calls is
  // reported as 5 microseconds.
  return Result{"preview " + std::to_string(colors) + " colours " + std::to_string(width) + "x" +
                    std::to_string(length),
                scanned.archive.name, times.operation / calls, times.baseline / calls, Goal::Ratio(3)};
}

}  // namespace

void Require(const Outcome& outcome, const std::string& command) {
  if (outcome.failed()) throw std::runtime_error(command + " failed: " + outcome.message);
}

std::vector<Result> BenchmarkEngine(const std::string& archiveName, int repetitions) {
  Scanned scanned;
  ScanInto(archiveName, scanned);
  // Has to come before the writes: it leaves the exported files that the import reads and the
  // files in baseline/ that the import's baseline reads.
  std::vector<Result> results = BenchmarkExport(scanned.list, scanned.archive, repetitions);
  results.push_back(ListReport(scanned, repetitions));
  for (const std::int32_t colors : {256, 16}) {
    // An archive without textures of this colour count just gets no preview line.
    if (std::optional<Result> preview = Preview(scanned, colors, repetitions)) results.push_back(*preview);
  }
  // Last, as in a sitting: the reads above find the archive as it was scanned.
  for (const Result& write : BenchmarkWrites(scanned.list, scanned.archive, repetitions)) results.push_back(write);
  return results;
}

std::vector<Result> BenchmarkWritesAlone(const std::string& archiveName, int repetitions) {
  Scanned scanned;
  ScanInto(archiveName, scanned);
  // The files that the import reads and those that its baseline reads, as
  // the export's timing would have left them.
  ConfirmingMessages messages;
  Require(ExportAll(scanned.list, scanned.archive, messages), "Export All");
  const std::vector<PlannedFile> files = ExportedFiles(scanned.list, kBaselineFolder);
  // One buffer as long as the largest file can supply the bytes of each file.
  const AlignedBuffer filler(LargestSize(files));
  WriteFiles(files, filler.data());
  return BenchmarkWrites(scanned.list, scanned.archive, repetitions);
}

std::vector<Result> BenchmarkExportAlone(const std::string& archiveName, int repetitions) {
  Scanned scanned;
  ScanInto(archiveName, scanned);
  return BenchmarkExport(scanned.list, scanned.archive, repetitions);
}

// Nothing is timed here; the caller measures the run as a whole. Import follows Export All because
// it reads the files written there.
void RunEngineSession(const std::string& archiveName) {
  ConfirmingMessages messages;
  Scanned scanned;
  ScanInto(archiveName, scanned);
  Require(ExportAll(scanned.list, scanned.archive, messages), "Export All");
  Require(SaveListReport(scanned.list, archiveName), "Save To Text");
  for (const std::int32_t colors : {256, 16}) {
    if (const TextureRow* row = LargestTexture(scanned.list, colors)) {
      PixelSurface surface(static_cast<int>(Value(*row, kWidth)), static_cast<int>(Value(*row, kHeight)), 0);
      Require(PreviewRow(*row, scanned.archive, surface), "the preview");
    }
  }
  Require(ImportSelected(scanned.list, AllRows(scanned.list), scanned.archive, messages), "Import");
  Require(ChangePaletteAlpha(scanned.list, AllRows(scanned.list), kAlphaText, scanned.archive, messages),
          "Change Alpha");
  // Reuses `scanned`, and reads the archive as the import and the alpha change left it.
  ScanInto(archiveName, scanned);
}

}  // namespace pluckor::bench
