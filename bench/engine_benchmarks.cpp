#include "bench/engine_benchmarks.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "archive/scan.h"
#include "bench/baselines.h"
#include "bench/timing.h"
#include "texture/bmp_export.h"
#include "texture/bmp_header.h"
#include "texture/bmp_import.h"
#include "texture/file_names.h"
#include "texture/palette_alpha.h"
#include "texture/preview.h"
#include "texture/row_values.h"
#include "texture/list_report.h"

namespace pluckor::bench {
namespace {

const std::string kBaselineFolder = "baseline/";
const std::string kAlphaText = "80";

// Before each timed run of a write, so that neither side pays for flushing
// what the other left in the disk cache.
void FlushWrites() { ::sync(); }

struct Scanned {
  PlainTextureList list;
  ArchiveBytes archive;
};

// Scans and selects every row, as Select All does in the window.
void ScanAndSelectAll(const std::string& archiveName, Scanned& scanned) {
  Require(ScanArchive(archiveName, scanned.list, scanned.archive), "the scan");
  scanned.list.SelectAll();
}

// A row value widened, so that sums of offsets cannot overflow.
std::int64_t Value(const TextureRow& row, SubItem item) { return RowValue(row, item); }

// A buffer as large as the largest of `sizes`, for baselines that write
// bytes whose values do not matter.
std::vector<std::uint8_t> FillerFor(const std::vector<std::size_t>& sizes) {
  return std::vector<std::uint8_t>(sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end()), 0x5A);
}

Result Scan(const std::string& archiveName, int repetitions) {
  std::optional<Scanned> scanned;
  RawBuffer raw;
  const MedianPair times = MeasurePair(
      repetitions,
      {[&] { scanned.reset(); },
       [&] {
         Scanned& fresh = scanned.emplace();
         Require(ScanArchive(archiveName, fresh.list, fresh.archive), "the scan");
       }},
      {[&] { raw = {}; }, [&] { raw = ReadWholeFile(archiveName); }});
  return {"scan", archiveName, times.operation, times.baseline, Goal::Ratio(1.2)};
}

Result ExportAllRows(const Scanned& scanned, int repetitions) {
  std::vector<PlannedFile> files;
  std::vector<std::size_t> sizes;
  const RowFileNames names(scanned.list, ".bmp");
  for (int number = 1; number <= scanned.list.RowCount(); ++number) {
    const TextureRow& row = scanned.list.Row(number);
    if (!HeaderTemplateName(RowValue(row, kColors))) continue;  // rows that Export All skips
    files.push_back({kBaselineFolder + names.For(number), static_cast<std::size_t>(Value(row, kFilesize) - 10)});
    sizes.push_back(files.back().size);
  }
  const std::vector<std::uint8_t> filler = FillerFor(sizes);
  ConfirmingMessages messages;
  const MedianPair times =
      MeasurePair(repetitions,
                  {FlushWrites, [&] { Require(ExportAll(scanned.list, scanned.archive, messages), "Export All"); }},
                  {FlushWrites, [&] { WriteFiles(files, filler.data()); }});
  return {"export all", scanned.archive.name, times.operation, times.baseline, Goal::Ratio(1.5)};
}

// `write` gives the positioned write that the command makes for a row.
template <typename WriteOfRow>
MedianPair AgainstPositionedWrites(const Scanned& scanned, int repetitions, const std::function<void()>& command,
                                   WriteOfRow write) {
  std::vector<PlannedWrite> writes;
  std::vector<std::size_t> sizes;
  for (const TextureRow& row : scanned.list.rows()) {
    writes.push_back(write(row));
    sizes.push_back(writes.back().size);
  }
  const std::vector<std::uint8_t> filler = FillerFor(sizes);
  const std::string copy = kBaselineFolder + scanned.archive.name;
  // Every timed run starts without an undo journal, so that each one pays
  // for journalling one command, as a user's command does.
  const std::string journal = scanned.archive.name + ".undo";
  const auto startFresh = [&] {
    std::filesystem::remove(journal);
    FlushWrites();
  };
  return MeasurePair(repetitions, {startFresh, command},
                     {FlushWrites, [&] { WriteAtPositions(copy, writes, filler.data()); }});
}

Result ImportAllRows(Scanned& scanned, int repetitions) {
  ConfirmingMessages messages;
  const std::string target = scanned.archive.name;
  const MedianPair times = AgainstPositionedWrites(
      scanned, repetitions, [&] { Require(ImportSelected(scanned.list, scanned.archive, messages), "Import"); },
      [](const TextureRow& row) {
        return PlannedWrite{Value(row, kOffset) + 64, static_cast<std::size_t>(Value(row, kFilesize) - 64)};
      });
  return {"import all", target, times.operation, times.baseline, Goal::Ratio(1.5)};
}

Result AlphaOfEveryRow(Scanned& scanned, int repetitions) {
  ConfirmingMessages messages;
  const std::string& target = scanned.archive.name;
  const MedianPair times = AgainstPositionedWrites(
      scanned, repetitions,
      [&] { Require(ChangePaletteAlpha(scanned.list, kAlphaText, scanned.archive, messages), "Change Alpha"); },
      [](const TextureRow& row) {
        return PlannedWrite{Value(row, kOffset) + Value(row, kClutOffset) + 8,
                            static_cast<std::size_t>(4 * Value(row, kColors))};
      });
  return {"alpha of every row", target, times.operation, times.baseline, Goal::Ratio(1.5)};
}

Result ListReport(const Scanned& scanned, int repetitions) {
  ConfirmingMessages messages;
  const std::string& name = scanned.archive.name;
  Require(SaveListReport(scanned.list, name, messages), "Save To Text");
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(name + ".txt"));
  const std::vector<PlannedFile> file{{kBaselineFolder + name + ".txt", size}};
  const std::vector<std::uint8_t> filler = FillerFor({size});
  const MedianPair times =
      MeasurePair(repetitions,
                  {FlushWrites, [&] { Require(SaveListReport(scanned.list, name, messages), "Save To Text"); }},
                  {FlushWrites, [&] { WriteFiles(file, filler.data()); }});
  return {"list report", name, times.operation, times.baseline, Goal::Ratio(2)};
}

// The row of `colors` colours with the most pixels.
const TextureRow* LargestTexture(const PlainTextureList& list, std::int32_t colors) {
  const TextureRow* largest = nullptr;
  for (const TextureRow& row : list.rows()) {
    if (RowValue(row, kColors) != colors) continue;
    if (!largest || Value(row, kWidth) * Value(row, kLength) > Value(*largest, kWidth) * Value(*largest, kLength)) {
      largest = &row;
    }
  }
  return largest;
}

std::optional<Result> Preview(const Scanned& scanned, std::int32_t colors, int repetitions) {
  const TextureRow* row = LargestTexture(scanned.list, colors);
  if (!row) return std::nullopt;
  const auto width = static_cast<int>(Value(*row, kWidth));
  const auto length = static_cast<int>(Value(*row, kLength));
  PixelSurface surface(width, length, 0);
  const auto preview = [&] { Require(PreviewRow(*row, scanned.archive, surface), "the preview"); };

  const ByteArray record = scanned.archive.Read(Value(*row, kOffset), Value(*row, kFilesize));
  const std::uint8_t* palette = record.data() + Value(*row, kFilesize) - 4 * colors;
  std::array<ColourRef, 256> lookup{};
  for (int i = 0; i < colors; ++i) lookup[i] = MakeColourRef(palette[4 * i], palette[4 * i + 1], palette[4 * i + 2]);
  std::vector<ColourRef> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(length));
  const auto pixelPass = [&] {
    const std::uint8_t* pixels = record.data() + 64;
    if (colors == 256) PixelPass256(pixels, out.size(), lookup.data(), out.data());
    if (colors == 16) PixelPass16(pixels, out.size() / 2, lookup.data(), out.data());
    KeepStores(out.data());
  };

  // One preview takes microseconds, so each timed run makes many.
  const int calls = CallsLasting(0.005, preview);
  const auto repeated = [calls](const std::function<void()>& run) {
    return [calls, run] {
      for (int i = 0; i < calls; ++i) run();
    };
  };
  const MedianPair times = MeasurePair(repetitions, {{}, repeated(preview)}, {{}, repeated(pixelPass)});
  return Result{"preview " + std::to_string(colors) + " colours " + std::to_string(width) + "x" +
                    std::to_string(length),
                scanned.archive.name, times.operation / calls, times.baseline / calls, Goal::Ratio(3)};
}

}  // namespace

void Require(const Outcome& outcome, const std::string& command) {
  if (outcome.failed()) throw std::runtime_error(command + " failed: " + outcome.message);
}

std::vector<Result> BenchmarkEngine(const std::string& archiveName, int repetitions) {
  std::vector<Result> results{Scan(archiveName, repetitions)};
  Scanned scanned;
  ScanAndSelectAll(archiveName, scanned);
  results.push_back(ExportAllRows(scanned, repetitions));
  results.push_back(AlphaOfEveryRow(scanned, repetitions));
  results.push_back(ImportAllRows(scanned, repetitions));
  results.push_back(ListReport(scanned, repetitions));
  for (const std::int32_t colors : {256, 16}) {
    if (std::optional<Result> preview = Preview(scanned, colors, repetitions)) results.push_back(*preview);
  }
  return results;
}

void RunEngineSession(const std::string& archiveName) {
  ConfirmingMessages messages;
  Scanned scanned;
  ScanAndSelectAll(archiveName, scanned);
  Require(ExportAll(scanned.list, scanned.archive, messages), "Export All");
  Require(SaveListReport(scanned.list, archiveName, messages), "Save To Text");
  for (const std::int32_t colors : {256, 16}) {
    if (const TextureRow* row = LargestTexture(scanned.list, colors)) {
      PixelSurface surface(static_cast<int>(Value(*row, kWidth)), static_cast<int>(Value(*row, kLength)), 0);
      Require(PreviewRow(*row, scanned.archive, surface), "the preview");
    }
  }
  Require(ImportSelected(scanned.list, scanned.archive, messages), "Import");
  Require(ChangePaletteAlpha(scanned.list, kAlphaText, scanned.archive, messages), "Change Alpha");
  ScanAndSelectAll(archiveName, scanned);
}

}  // namespace pluckor::bench
