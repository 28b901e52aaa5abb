// pluckor-bench: times every command on large archives against what the
// machine does at best with the same bytes, and prints one table.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <thread>

#include "archive/scan.h"
#include "bench/child_process.h"
#include "bench/engine_benchmarks.h"
#include "bench/list_benchmarks.h"
#include "bench/pack_benchmarks.h"
#include "bench/results_table.h"
#include "bench/watch_benchmarks.h"
#include "bench/write_benchmarks.h"

#ifdef PLUCKOR_BENCH_WINDOW
#include <QApplication>

#include "bench/gallery_benchmarks.h"
#include "bench/window_benchmarks.h"
#endif

namespace pluckor::bench {
namespace {

namespace fs = std::filesystem;

// The benchmarks run in a work folder get the archive as a bare name, so the current folder
// decides which copy they touch. A failed change throws, or they would go on in the wrong folder.
void ChangeInto(const fs::path& folder) {
  if (::chdir(folder.c_str()) != 0) throw std::runtime_error("cannot change into " + folder.string());
}

// Runs the whole session in this process, through the window where it is built in and through the
// engine otherwise. `archiveName` is looked up in the working folder.
void RunSession(const std::string& archiveName) {
#ifdef PLUCKOR_BENCH_WINDOW
  RunWindowSession(archiveName);
#else
  RunEngineSession(archiveName);
#endif
}

// Gives the archive a working folder of its own, with one fresh copy for the
// commands that write into it and another in baseline/ for their baselines.
fs::path PrepareWorkFolder(const fs::path& archives, const fs::path& work, const std::string& name) {
  // Made absolute against the current folder, so a relative WORK needs the caller to be back in
  // the starting folder. WORK "scratch" and the name CH.PAC give scratch/CH.PAC.d under it.
  const fs::path folder = fs::absolute(work / (name + ".d"));
  // Creates the missing parents too, WORK among them, and accepts folders that an earlier run
  // left.
  fs::create_directories(folder / "baseline");
  for (const fs::path& copy : {folder / name, folder / "baseline" / name}) {
    // Overwriting gives each run the original bytes again, whatever an earlier run wrote into the
    // copies. Other files left in the folder stay.
    fs::copy_file(archives / name, copy, fs::copy_options::overwrite_existing);
  }
  return folder;
}

// Limits in bytes that go into the memory table next to the measured peaks, one for the session of
// every command and one for the gallery.
constexpr std::int64_t kSessionPeakLimit = 96 * kMegabyte;
constexpr std::int64_t kGalleryPeakLimit = 160 * kMegabyte;

#ifdef PLUCKOR_BENCH_WINDOW
// Labels the session's row in the memory table, so that a reader can tell which of the two builds
// was measured.
const std::string kSession = "window, every command";
#else
const std::string kSession = "every command";
#endif

// What each baseline does, for the lines under the table.
const char* const kBaselineLegend =
    "C preads, same output\n"
    "                    pluckor-list-floor, a C program started the same way, making the same reads and printing\n"
    "                    the same bytes: per texture table one pread of its count and entries, then the records'\n"
    "                    32-byte headers, one pread for those less than 16 KiB apart; one write\n"
    "cat                 /bin/cat of the archive, its output thrown away; cold cache: the archive dropped from\n"
    "                    the page cache (posix_fadvise DONTNEED) before each run of either side\n"
    "read whole file     open, then read() into one page-aligned 1 MiB buffer to the end: cat without the output\n"
    "tables only         per texture table one pread of its count and entries, then per record one 32-byte pread\n"
    "                    of the header fields the list shows, at the positions the scan found\n"
    "tables only, mapped the same bytes copied out of a read-only mapping of the whole file\n"
    "minimum durable I/O one open of the archive; each BMP file opened, read whole and closed (import only); the\n"
    "                    old bytes of every row read and appended to a new journal with one write, then fsync;\n"
    "                    then one pwrite per row and one fdatasync\n"
    "create + write      per file one open(O_CREAT | O_TRUNC) and one write, into an empty folder, one thread\n"
    "read + compare      per existing file one open and one read, compared with the bytes it should hold, one\n"
    "                    thread\n"
    "overwrite in place  per existing file one open without truncating and one write of the same length\n"
    "8 threads write     eight threads, per file one openat(O_CREAT | O_TRUNC) relative to the folder opened once,\n"
    "                    one write and close (C, bench/folder_writers.c)\n"
    "8 threads libpng + write\n"
    "                    the same, each file first encoded by libpng from the record's rows and palette\n"
    "8 threads compare   eight threads, per file one openat relative to the folder, one read and a compare\n"
    "Python zipfile      python3 zipfile of the PNG files that the export writes: pack.json deflated, PNGs stored\n"
    "export PNG + zipfile\n"
    "                    pluckor-cli export --format png of the rows into an empty folder, then that zip\n"
    "cp + import PNG     cp -r of those PNG files, then pluckor-cli import --format png of them\n"
    "per row at 30000    the same command's time per row on the archive of 30,000 rows\n";

// What the lines above the table say of one archive.
struct ArchiveFacts {
  std::string archive;
  std::int64_t bytes;
  int rows;
};

// Spreads one list benchmark over the three collections that RunAll prints. Facts come from here
// alone, so a run that skips the list prints no archive lines.
void Collect(const ListBenchmark& list, const std::string& archive, std::vector<Result>& results,
             std::vector<MemoryResult>& memory, std::vector<ArchiveFacts>& facts) {
  results.insert(results.end(), list.results.begin(), list.results.end());
  memory.insert(memory.end(), list.memory.begin(), list.memory.end());
  facts.push_back({archive, list.archiveBytes, list.rows});
}

// Which of the benchmarks a run times.
enum class Subset { kAll, kWrites, kList, kPacks, kUndo, kWindow, kExport };

// The apply time and row count of `packs` are not collected here; RunAll keeps a copy where it
// needs them for the comparison per row.
void Collect(const PackBenchmark& packs, std::vector<Result>& results, std::vector<MemoryResult>& memory) {
  results.insert(results.end(), packs.results.begin(), packs.results.end());
  memory.insert(memory.end(), packs.memory.begin(), packs.memory.end());
}

#ifdef PLUCKOR_BENCH_WINDOW
// The window's list, its commands and Undo against pluckor-cli, and the
// gallery, in the archive's work folder.
void RunWindowBenchmarks(const std::string& name, int repetitions, std::vector<Result>& results) {
  // All four share one signature, which lets them stand in one list; a further benchmark has to
  // take the same name and repetitions. They run in this order on the same work copy, in the
  // current folder.
  for (const auto& benchmark : {BenchmarkWindow, BenchmarkWindowAgainstCli, BenchmarkWindowUndo, BenchmarkGallery}) {
    const std::vector<Result> measured = benchmark(name, repetitions);
    results.insert(results.end(), measured.begin(), measured.end());
  }
}
#endif

// Measures both ordinary archives, then the one of many rows, then the large ones, and prints
// everything at the end. A benchmark that throws therefore leaves no partial table on standard
// output. Each branch that enters a work folder changes back before the next step, because the
// folders given may be relative.
int RunAll(const fs::path& archives, const fs::path& work, const std::optional<fs::path>& large,
           const std::optional<fs::path>& manyRows, int repetitions, Subset subset) {
  // Taken before the first ChangeInto; relative ARCHIVES, WORK and the optional folders are all
  // meant from here.
  const fs::path start = fs::current_path();
  std::vector<Result> results;
  std::vector<MemoryResult> memory;
  std::vector<ArchiveFacts> facts;
  // The ordinary archive's pack results, kept as the baseline for the time per row on the archive
  // of many rows.
  std::optional<PackBenchmark> chPacks;
  for (const std::string& name : {kChArchiveName, kCh2ArchiveName}) {
    // Progress goes to standard error, so that redirected standard output holds just the report.
    std::cerr << "pluckor-bench: " << name << "...\n";
#ifdef PLUCKOR_BENCH_WINDOW
    if (subset == Subset::kUndo || subset == Subset::kWindow) {
      ChangeInto(PrepareWorkFolder(fs::absolute(archives), work, name));
      // The window subset includes the Undo benchmark; the undo subset runs that one alone.
      if (subset == Subset::kWindow) {
        RunWindowBenchmarks(name, repetitions, results);
      } else {
        const std::vector<Result> undo = BenchmarkWindowUndo(name, repetitions);
        results.insert(results.end(), undo.begin(), undo.end());
      }
      ChangeInto(start);
      continue;
    }
#endif
    if (subset == Subset::kPacks) {
      // Gets the folders as they were given and runs from the starting folder, without a copy from
      // PrepareWorkFolder.
      const PackBenchmark packs = BenchmarkPacks(archives, work, name, name, repetitions, true);
      Collect(packs, results, memory);
      // Only this archive has a counterpart of many rows to be compared with.
      if (name == kChArchiveName) chPacks = packs;
      continue;
    }
    if (subset == Subset::kExport) {
      ChangeInto(PrepareWorkFolder(fs::absolute(archives), work, name));
      const std::vector<Result> exports = BenchmarkExportAlone(name, repetitions);
      results.insert(results.end(), exports.begin(), exports.end());
      ChangeInto(start);
      continue;
    }
    if (subset == Subset::kWrites) {
      ChangeInto(PrepareWorkFolder(fs::absolute(archives), work, name));
      const std::vector<Result> writes = BenchmarkWritesAlone(name, repetitions);
      results.insert(results.end(), writes.begin(), writes.end());
      // Has to come before the change back, since it names the archive as it lies in the work
      // folder.
      memory.push_back(ImportPeak(name, name));
      ChangeInto(start);
      continue;
    }
    // Reads from ARCHIVES itself, so it comes before any work folder is made, and a run of the
    // list alone copies nothing.
    Collect(BenchmarkList(archives, name, repetitions), name, results, memory, facts);
    if (subset == Subset::kList) continue;
    ChangeInto(PrepareWorkFolder(fs::absolute(archives), work, name));
    // From here to the change back, the benchmarks use the same work copy one after another, so a
    // later one finds it as the earlier ones left it.
    const std::vector<Result> engine = BenchmarkEngine(name, repetitions);
    results.insert(results.end(), engine.begin(), engine.end());
#ifdef PLUCKOR_BENCH_WINDOW
    RunWindowBenchmarks(name, repetitions, results);
#endif
    const std::vector<Result> watch = BenchmarkWatch(name, repetitions);
    results.insert(results.end(), watch.begin(), watch.end());
    // The session is measured for its peak memory alone; its time does not enter the table.
    memory.push_back({kSession, name, MeasureSession(name).peakBytes, kSessionPeakLimit});
    memory.push_back(ImportPeak(name, name));
#ifdef PLUCKOR_BENCH_WINDOW
    memory.push_back({"window, every thumbnail", name, MeasureGallerySession(name).peakBytes, kGalleryPeakLimit});
#endif
    // BenchmarkPacks takes ARCHIVES and WORK as they were given, and a relative one would be
    // looked up inside the work folder without this.
    ChangeInto(start);
    const PackBenchmark packs = BenchmarkPacks(archives, work, name, name, repetitions, true);
    Collect(packs, results, memory);
    if (name == kChArchiveName) chPacks = packs;
  }
  if (manyRows && (subset == Subset::kAll || subset == Subset::kPacks)) {
    std::cerr << "pluckor-bench: the " << kChArchiveName << " of many rows...\n";
    // The size is part of the shown name, because this archive has the same file name as the
    // ordinary one and their rows would look alike in the table.
    const std::string shownAs = kChArchiveName + " " + SizeText(static_cast<std::int64_t>(
                                                          fs::file_size(*manyRows / kChArchiveName)));
    const PackBenchmark packs = BenchmarkPacks(*manyRows, work, kChArchiveName, shownAs, repetitions, false);
    Collect(packs, results, memory);
    if (chPacks) {
      // Compares time per row, not total time, so a cost that grows faster than the row count
      // shows. If 120,000 rows take 12 s and 30,000 take 3 s, both sides are 0.1 ms and the ratio
      // is 1.0, against a goal of 1.1.
      results.push_back({"pluckor-cli apply, per row", shownAs + ", " + std::to_string(packs.rows) + " rows",
                         packs.applySeconds / packs.rows, chPacks->applySeconds / chPacks->rows, Goal::Ratio(1.1),
                         "per row at " + std::to_string(chPacks->rows)});
    }
  }
  // Leaves the full run, the writes and the list. Inside, the writes skip the list, the list skips
  // the import's memory, and the full run does both.
  if (large && subset != Subset::kPacks && subset != Subset::kUndo && subset != Subset::kWindow &&
      subset != Subset::kExport) {
    for (const std::string& name : {kChArchiveName, kCh2ArchiveName}) {
      std::cerr << "pluckor-bench: the large " << name << "...\n";
      // Needed for the label of the import's peak; the list brings its own byte count.
      const std::int64_t bytes = static_cast<std::int64_t>(fs::file_size(*large / name));
      if (subset != Subset::kWrites) {
        const ListBenchmark list = BenchmarkLargeList(*large, archives, name, repetitions);
        Collect(list, name + " " + SizeText(list.archiveBytes), results, memory, facts);
      }
      if (subset != Subset::kList) {
        memory.push_back(ImportPeakOfCopy(*large, work, name, name + " " + SizeText(bytes)));
      }
    }
  }

  std::cout << "Medians of " << repetitions << " runs. Measured warm: every operation and its baseline ran once "
            << "untimed first, so both sides read and write through the disk cache; before each timed write the "
            << "cache's earlier writes were flushed.\n"
            << "cores: " << std::thread::hardware_concurrency() << "\n";
  for (const ArchiveFacts& archive : facts) {
    std::cout << "archive " << archive.archive << ": " << archive.bytes << " bytes (" << SizeText(archive.bytes)
              << "), " << archive.rows << " rows\n";
  }
  std::cout << '\n';
  PrintTable(std::cout, results);
  std::cout << '\n';
  PrintMemory(std::cout, memory);
  std::cout << '\n' << kBaselineLegend;
  return 0;
}

}  // namespace
}  // namespace pluckor::bench

// Returns 0 after a finished run or a request for help, 2 for a command line it cannot accept, and
// 1 when a benchmark or session throws.
int main(int argc, char** argv) {
#ifdef PLUCKOR_BENCH_WINDOW
  // Qt picks its platform while the application object is built, so this has to come first. It
  // lets the benchmark run without a display, and a platform already set in the environment is
  // kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Built before the command line is parsed, because Qt takes the options it knows out of argc and
  // argv, and the parser below should see what is left.
  QApplication application(argc, argv);
#endif
  CLI::App app{"Times every command on the large CH.PAC and CH2.PAC in ARCHIVES against its baseline, working in "
               "copies under WORK, and prints the table.",
               "pluckor-bench"};
  // An empty string stands for an option that was not given, which the checks below rely on.
  std::string archives, work, large, manyRows, commandsOnce;
  bool writesOnly = false, listOnly = false, packsOnly = false, undoOnly = false, windowOnly = false, exportOnly = false;
  int repetitions = 5;
  // Not marked as required, since the hidden options for a single session work without ARCHIVES
  // and WORK; the check after parsing asks for them.
  app.add_option("ARCHIVES", archives, "Folder holding the generated CH.PAC and CH2.PAC");
  app.add_option("WORK", work, "Scratch folder for the copies and the written files");
  // Zero or fewer runs would leave no time to take a median of, so the parser refuses them.
  app.add_option("-r,--repetitions", repetitions, "Timed runs of each side")->check(CLI::PositiveNumber);
  app.add_option("--large", large, "Folder of a CH.PAC and CH2.PAC with about as many rows in many more bytes, to list")
      ->option_text("FOLDER");
  app.add_flag("--writes-only", writesOnly,
               "Time only the import and the alpha change of every row (and measure the import's memory)");
  app.add_option("--many-rows", manyRows,
                 "Folder of a CH.PAC with several times as many rows, whose pack and apply are measured too")
      ->option_text("FOLDER");
  // excludes looks its names up at once, so each flag can name just the flags added before it. An
  // exclusion works both ways, so together these calls let at most one subset flag through.
  app.add_flag("--list-only", listOnly, "Time only the list against its baselines (and measure its memory)")
      ->excludes("--writes-only");
  app.add_flag("--packs-only", packsOnly, "Time only pack and apply against their baselines (and measure their memory)")
      ->excludes("--writes-only", "--list-only");
  app.add_flag("--undo-only", undoOnly, "Time only the window's Undo of an import against pluckor-cli undo")
      ->excludes("--writes-only", "--list-only", "--packs-only");
  app.add_flag("--window-only", windowOnly,
               "Time only the window: its list, its commands and Undo against pluckor-cli, and the gallery")
      ->excludes("--writes-only", "--list-only", "--packs-only", "--undo-only");
  app.add_flag("--export-only", exportOnly,
               "Time only the export of every row, BMP and PNG, into an empty folder and over its own files")
      ->excludes("--writes-only", "--list-only", "--packs-only", "--undo-only", "--window-only");
  // Not "--session": the application object takes that one for itself.
  app.add_option("--commands-once", commandsOnce, "Run every command once on ARCHIVE in the working folder")
      ->option_text("ARCHIVE")
      ->group("");
  std::string galleryOnce;
  // The empty group keeps the option out of the help text, as with the one above.
  app.add_option("--gallery-once", galleryOnce, "Scroll the gallery of ARCHIVE through every row once")
      ->option_text("ARCHIVE")
      ->group("");
  try {
    app.parse(argc, argv);
    // Thrown as a parse error, so that it is reported and gets exit code 2 like the parser's own
    // errors.
    if (commandsOnce.empty() && galleryOnce.empty() && (archives.empty() || work.empty())) throw CLI::RequiredError("ARCHIVES and WORK");
  } catch (const CLI::ParseError& error) {
    // exit prints the message or the help text. It returns 0 for help, which also arrives here as
    // an exception, and its various error codes are folded into 2.
    return app.exit(error) == 0 ? 0 : 2;
  }

  try {
    // A single session returns before RunAll, so it makes no copies and prints no table.
    if (!commandsOnce.empty()) {
      pluckor::bench::RunSession(commandsOnce);
      return 0;
    }
#ifdef PLUCKOR_BENCH_WINDOW
    if (!galleryOnce.empty()) {
      pluckor::bench::RunGallerySession(galleryOnce);
      return 0;
    }
#endif
    // An option left empty becomes nullopt, which makes RunAll skip that part. At most one subset
    // flag is set, so the order of the tests below does not matter, and with none set everything
    // is timed.
    return pluckor::bench::RunAll(archives, work,
                                  large.empty() ? std::nullopt : std::optional<std::filesystem::path>(large),
                                  manyRows.empty() ? std::nullopt : std::optional<std::filesystem::path>(manyRows),
                                  repetitions,
                                  writesOnly   ? pluckor::bench::Subset::kWrites
                                  : listOnly   ? pluckor::bench::Subset::kList
                                  : packsOnly  ? pluckor::bench::Subset::kPacks
                                  : undoOnly   ? pluckor::bench::Subset::kUndo
                                  : windowOnly ? pluckor::bench::Subset::kWindow
                                  : exportOnly ? pluckor::bench::Subset::kExport
                                               : pluckor::bench::Subset::kAll);
  } catch (const std::exception& error) {
    // Also catches the filesystem library's errors, such as a missing archive, because they derive
    // from std::exception. The current folder may still be a work folder here, which does no harm
    // as the process ends.
    std::cerr << "pluckor-bench: " << error.what() << '\n';
    return 1;
  }
}
