#include "bench/write_benchmarks.h"

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "bench/baselines.h"
#include "bench/child_process.h"
#include "bench/engine_benchmarks.h"
#include "bench/timing.h"
#include "commands/alpha_command.h"
#include "commands/command_rows.h"
#include "commands/import_command.h"
#include "texture/file_names.h"

namespace pluckor::bench {
namespace {

namespace fs = std::filesystem;

const std::string kBaselineFolder = "baseline/";
const std::string kAlphaText = "80";
// An import of every row holds one batch of old bytes and one of new bytes,
// whatever the archive's size.
constexpr std::int64_t kImportPeakLimit = 64 * kMegabyte;

std::int64_t Value(const TextureRow& row, SubItem item) { return row.Value(item); }

// An in-place command over every row against the least I/O it needs; `patch`
// gives a row's source file and the range the command writes.
Result AgainstJournalledPatches(const PlainTextureList& list, const ArchiveBytes& archive, int repetitions,
                                const std::string& operation, const std::function<void()>& command,
                                const std::function<PlannedPatch(const TextureRow&)>& patch) {
  std::vector<PlannedPatch> patches;
  for (const TextureRow& row : list.rows()) patches.push_back(patch(row));
  const JournalledPatches baseline(kBaselineFolder + archive.name, kBaselineFolder + "journal", std::move(patches));
  // Every timed run of the command starts without an undo journal, as the
  // baseline's does, so that each pays for journalling one command; neither
  // side pays for flushing what the other left in the disk cache.
  const auto startFresh = [&] {
    fs::remove(archive.name + ".undo");
    ::sync();
  };
  const MedianPair times = MeasurePair(repetitions, {startFresh, command},
                                       {[&] {
                                          baseline.RemoveJournal();
                                          ::sync();
                                        },
                                        [&] { baseline.Run(); }});
  return {operation, archive.name, times.operation, times.baseline, Goal::Ratio(1.3), "minimum durable I/O"};
}

}  // namespace

std::vector<Result> BenchmarkWrites(const PlainTextureList& list, ArchiveBytes& archive, int repetitions) {
  ConfirmingMessages messages;
  const RowFileNames names(list, ".bmp");
  int number = 0;
  Result import = AgainstJournalledPatches(
      list, archive, repetitions, "import all",
      [&] { Require(ImportSelected(list, AllRows(list), archive, messages), "Import"); },
      [&](const TextureRow& row) {
        const auto filesize = static_cast<std::size_t>(Value(row, kFilesize));
        return PlannedPatch{kBaselineFolder + names.For(++number), filesize - 10,
                            {Value(row, kOffset) + 64, filesize - 64}};
      });
  Result alpha = AgainstJournalledPatches(
      list, archive, repetitions, "alpha all",
      [&] { Require(ChangePaletteAlpha(list, AllRows(list), kAlphaText, archive, messages), "Change Alpha"); },
      [](const TextureRow& row) {
        return PlannedPatch{"", 0,
                            {Value(row, kOffset) + Value(row, kClutOffset) + 8,
                             static_cast<std::size_t>(4 * Value(row, kColors))}};
      });
  return {import, alpha};
}

MemoryResult ImportPeak(const std::string& archiveName, const std::string& shownAs) {
  const ChildRun run = RunChild(PLUCKOR_CLI_PATH, {"-C", fs::current_path().string(), "import", archiveName, "*_*"});
  fs::remove(archiveName + ".undo");
  return {"pluckor-cli import, every row", shownAs, run.peakBytes, kImportPeakLimit};
}

MemoryResult ImportPeakOfCopy(const fs::path& archives, const fs::path& work, const std::string& archiveName,
                              const std::string& shownAs) {
  const fs::path folder = fs::absolute(work / (archiveName + ".import.d"));
  fs::create_directories(folder);
  fs::copy_file(archives / archiveName, folder / archiveName, fs::copy_options::overwrite_existing);
  RunChild(PLUCKOR_CLI_PATH, {"-C", folder.string(), "export", archiveName});
  const ChildRun run = RunChild(PLUCKOR_CLI_PATH, {"-C", folder.string(), "import", archiveName, "*_*"});
  fs::remove_all(folder);
  return {"pluckor-cli import, every row", shownAs, run.peakBytes, kImportPeakLimit};
}

}  // namespace pluckor::bench
