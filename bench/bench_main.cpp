// pluckor-bench: times every command on large archives against what the
// machine does at best with the same bytes, and prints one table.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "archive/scan.h"
#include "bench/engine_benchmarks.h"
#include "bench/peak_memory.h"
#include "bench/results_table.h"

#ifdef PLUCKOR_BENCH_WINDOW
#include <QApplication>

#include "bench/window_benchmarks.h"
#endif

namespace pluckor::bench {
namespace {

namespace fs = std::filesystem;

void ChangeInto(const fs::path& folder) {
  if (::chdir(folder.c_str()) != 0) throw std::runtime_error("cannot change into " + folder.string());
}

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
  const fs::path folder = fs::absolute(work / (name + ".d"));
  fs::create_directories(folder / "baseline");
  for (const fs::path& copy : {folder / name, folder / "baseline" / name}) {
    fs::copy_file(archives / name, copy, fs::copy_options::overwrite_existing);
  }
  return folder;
}

int RunAll(const fs::path& archives, const fs::path& work, int repetitions) {
  const fs::path start = fs::current_path();
  std::vector<Result> results;
  std::vector<MemoryResult> memory;
  for (const std::string& name : {kChArchiveName, kCh2ArchiveName}) {
    std::cerr << "pluckor-bench: " << name << "...\n";
    ChangeInto(PrepareWorkFolder(fs::absolute(archives), work, name));
    const std::vector<Result> engine = BenchmarkEngine(name, repetitions);
    results.insert(results.end(), engine.begin(), engine.end());
#ifdef PLUCKOR_BENCH_WINDOW
    const std::vector<Result> window = BenchmarkWindow(name, repetitions);
    results.insert(results.end(), window.begin(), window.end());
#endif
    memory.push_back({name, PeakMemoryOfSession(name), static_cast<std::int64_t>(fs::file_size(name))});
    ChangeInto(start);
  }

  std::cout << "Medians of " << repetitions << " runs. Measured warm: every operation and its baseline ran once "
            << "untimed first, so both sides read and write through the disk cache; before each timed write the "
            << "cache's earlier writes were flushed.\n"
            << "cores: " << std::thread::hardware_concurrency() << "\n\n";
  PrintTable(std::cout, results);
  std::cout << '\n';
  PrintMemory(std::cout, memory);
  return 0;
}

}  // namespace
}  // namespace pluckor::bench

int main(int argc, char** argv) {
#ifdef PLUCKOR_BENCH_WINDOW
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
#endif
  CLI::App app{"Times every command on the large CH.PAC and CH2.PAC in ARCHIVES against its baseline, working in "
               "copies under WORK, and prints the table.",
               "pluckor-bench"};
  std::string archives, work, commandsOnce;
  int repetitions = 5;
  app.add_option("ARCHIVES", archives, "Folder holding the generated CH.PAC and CH2.PAC");
  app.add_option("WORK", work, "Scratch folder for the copies and the written files");
  app.add_option("-r,--repetitions", repetitions, "Timed runs of each side")->check(CLI::PositiveNumber);
  // Not "--session": the application object takes that one for itself.
  app.add_option("--commands-once", commandsOnce, "Run every command once on ARCHIVE in the working folder")
      ->option_text("ARCHIVE")
      ->group("");
  try {
    app.parse(argc, argv);
    if (commandsOnce.empty() && (archives.empty() || work.empty())) throw CLI::RequiredError("ARCHIVES and WORK");
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : 2;
  }

  try {
    if (!commandsOnce.empty()) {
      pluckor::bench::RunSession(commandsOnce);
      std::cout << pluckor::bench::OwnPeakMemory() << '\n';
      return 0;
    }
    return pluckor::bench::RunAll(archives, work, repetitions);
  } catch (const std::exception& error) {
    std::cerr << "pluckor-bench: " << error.what() << '\n';
    return 1;
  }
}
