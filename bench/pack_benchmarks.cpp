/*
 * Times `pluckor-cli pack` and `apply` on an archive whose palette alpha was changed, if asked
 * side by side with Python's zipfile and with a PNG export and import. PackFolder first builds
 * every input in a folder of its own: the changed archive, its original, the PNG files, the pack
 * and its manifest. The steps then run in turn as child processes that report their own seconds,
 * and each step clears only what its previous round left. The outputs of the last round are still
 * in place afterwards, so they are compared byte for byte with the changed archive before any
 * figure is returned.
 */
#include "bench/pack_benchmarks.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "bench/child_process.h"
#include "bench/timing.h"
#include "pack/pack_manifest.h"

namespace pluckor::bench {
namespace {

namespace fs = std::filesystem;

// 64,000,000 bytes, since kMegabyte is decimal.
constexpr std::int64_t kPeakLimit = 64 * kMegabyte;
const std::string kPython = "/usr/bin/python3";
const std::string kCopy = "/bin/cp";
// A row is named by its section, an underscore and its name, so this pattern selects every row.
const std::string kRows = "*_*";
const std::string kAlphaText = "40";

// `-C` goes in front of the subcommand, so the file names in `arguments` are relative to `folder`.
ChildRun Cli(const fs::path& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"-C", folder.string()});
  return RunChild(PLUCKOR_CLI_PATH, arguments);
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RequireSameBytes(const fs::path& a, const fs::path& b) {
  if (Slurp(a) != Slurp(b)) throw std::runtime_error(a.string() + " differs from " + b.string());
}

// The working folder: the changed archive and its untouched original, the
// PNG files that its export writes, the pack of its changes and that pack's
// manifest beside it, and a folder for each of apply and its baseline.
struct PackFolder {
  fs::path folder;
  fs::path pristine;
  std::string name;
  int rows = 0;

  PackFolder(const fs::path& archives, const fs::path& work, const std::string& archiveName)
      : folder(fs::absolute(work / (archiveName + ".pack.d"))),
        pristine(fs::absolute(archives / archiveName)),
        name(archiveName) {
    // Leftovers of an interrupted run must go first: the plain copy_file calls below throw when
    // their target exists.
    fs::remove_all(folder);
    for (const char* sub : {"original", "pngs", "apply", "import"}) fs::create_directories(folder / sub);
    fs::copy_file(pristine, folder / name);
    fs::copy_file(pristine, folder / "original" / name);
    // The order matters: only the working copy gets the new alpha, and both the export and the
    // pack must read it after that change. The copy in `original` stays as it was, so that pack
    // has something to differ from.
    Cli(folder, {"alpha", name, kAlphaText, kRows});
    Cli(folder, {"export", name, "--format", "png", "--dir", "pngs", kRows});
    Cli(folder, {"pack", name, "original/" + name, "pack.zip"});
    // The entry's name is spliced into a single-quoted Python string, so it must hold no quote or
    // backslash. The pack's path goes in as an argument and needs no such care.
    const std::string manifest =
        OutputOf(kPython, {"-c", "import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read('" +
                                     kManifestEntry + "'))",
                           (folder / "pack.zip").string()});
    // The temporary stream closes at the end of this statement, so the manifest is complete on
    // disk before a baseline's zip reads it.
    std::ofstream(folder / kManifestEntry, std::ios::binary) << manifest;
    rows = static_cast<int>(ParseManifest(manifest, "pack.zip").rows.size());
  }
  // The error code keeps a failed removal from throwing while another exception unwinds.
  ~PackFolder() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  // A copy would remove the same folder a second time, perhaps while the other is still using it.
  PackFolder(const PackFolder&) = delete;
  PackFolder& operator=(const PackFolder&) = delete;

  // A fresh copy of the untouched archive in `sub`, without an undo journal.
  void Restore(const std::string& sub) const {
    // The previous round left a changed archive here, hence the overwriting. Removing a journal
    // that does not exist, as in the first round, is no error.
    fs::copy_file(pristine, folder / sub / name, fs::copy_options::overwrite_existing);
    fs::remove(folder / sub / (name + ".undo"));
  }
  double Zip(const fs::path& pngs, const std::string& out) const {
    return RunChild(kPython, {PLUCKOR_ZIP_PNGS_PATH, pngs.string(), (folder / kManifestEntry).string(),
                              (folder / out).string()})
        .seconds;
  }
};

// Runs `run`, keeping its peak memory in `peak`.
TimedStep Measured(std::function<void()> prepare, std::function<ChildRun()> run, std::int64_t& peak) {
  // `run` of the TimedStep stays empty because the child's own seconds count. `peak` is held by
  // reference and must outlive the step; it keeps the highest figure of all runs, not the median.
  return {std::move(prepare), {}, [run = std::move(run), &peak] {
            const ChildRun done = run();
            peak = std::max(peak, done.peakBytes);
            return done.seconds;
          }};
}

}  // namespace

PackBenchmark BenchmarkPacks(const fs::path& archives, const fs::path& work, const std::string& name,
                             const std::string& shownAs, int repetitions, bool baselines) {
  const PackFolder at(archives, work, name);
  const fs::path& folder = at.folder;
  std::int64_t packPeak = 0, applyPeak = 0, ignoredPeak = 0;
  // Gives a prepare function that deletes last round's outputs. The sync writes pending data out
  // beforehand, so that the timed command does not compete with it for the disk.
  const auto fresh = [&](std::vector<fs::path> removed) {
    return [&folder, removed = std::move(removed)] {
      for (const fs::path& path : removed) fs::remove_all(folder / path);
      ::sync();
    };
  };
  // The results below pick their times by position: 0 pack, 1 apply, 2 zip, 3 export and zip, 4
  // copy and import. A new step belongs at the end.
  std::vector<TimedStep> steps{
      Measured(fresh({"out.zip"}), [&] { return Cli(folder, {"pack", name, "original/" + name, "out.zip"}); },
               packPeak),
      Measured(
          [&] {
            at.Restore("apply");
            ::sync();
          },
          [&] { return Cli(folder / "apply", {"apply", name, "../pack.zip"}); }, applyPeak)};
  if (baselines) {
    steps.push_back({fresh({"zip.zip"}), {}, [&] { return at.Zip(folder / "pngs", "zip.zip"); }});
    // `fresh` deletes the export folder, so it has to be made again afterwards.
    steps.push_back({[&] {
                       fresh({"exported", "exported.zip"})();
                       fs::create_directories(folder / "exported");
                     },
                     {},
                     [&] {
                       const double exported =
                           Cli(folder, {"export", name, "--format", "png", "--dir", "exported", kRows}).seconds;
                       return exported + at.Zip(folder / "exported", "exported.zip");
                     }});
    steps.push_back(Measured(
        [&] {
          // Restored before `fresh`, whose sync then covers the copied archive too.
          at.Restore("import");
          fresh({"import/pngs"})();
        },
        [&] {
          // `import/pngs` must not exist at this point, or `cp -r` would put the files into
          // `import/pngs/pngs`.
          const ChildRun copied =
              RunChild(kCopy, {"-r", (folder / "pngs").string(), (folder / "import" / "pngs").string()});
          ChildRun imported = Cli(folder / "import", {"import", name, "--format", "png", "--dir", "pngs", kRows});
          // The time covers both commands, the peak memory the import alone.
          imported.seconds += copied.seconds;
          return imported;
        },
        ignoredPeak));
  }
  const std::vector<double> times = MeasureInTurn(repetitions, steps);
  // Both ways of writing the changes back must give the changed archive.
  RequireSameBytes(folder / "apply" / name, folder / name);
  // Without baselines no archive was ever copied into `import`, and reading it would throw.
  if (baselines) RequireSameBytes(folder / "import" / name, folder / name);

  PackBenchmark out;
  out.rows = at.rows;
  // Set with or without baselines; without them `results` stays empty and this is the only time
  // returned.
  out.applySeconds = times[1];
  const std::string rows = " " + std::to_string(at.rows) + " rows";
  if (baselines) {
    // A ratio limits the first time to a multiple of the second: with 2 s for zipfile, 1.1 allows
    // pack 2.2 s.
    out.results = {{"pluckor-cli pack" + rows, shownAs, times[0], times[2], Goal::Ratio(1.1), "Python zipfile"},
                   {"pluckor-cli pack" + rows, shownAs, times[0], times[3], Goal::Ratio(0.6), "export PNG + zipfile"},
                   {"pluckor-cli apply" + rows, shownAs, times[1], times[4], Goal::Ratio(1.2), "cp + import PNG"}};
  }
  out.memory = {{"pluckor-cli pack," + rows, shownAs, packPeak, kPeakLimit},
                {"pluckor-cli apply," + rows, shownAs, applyPeak, kPeakLimit}};
  return out;
}

}  // namespace pluckor::bench
