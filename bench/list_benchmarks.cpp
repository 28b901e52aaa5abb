/*
 * Times the list command, run as a child process, beside programs and in-process reads that do
 * part or all of the same work. A ListSubject does the one-time work in its constructor: it scans
 * the archive, derives what the baselines read and sizes the buffers. It then hands out steps that
 * point back into it, so it must outlive them. The two functions at the end pass these steps to
 * MeasureInTurn and pick the times out by position.
 */
#include "bench/list_benchmarks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

#include "archive/scan.h"
#include "bench/baselines.h"
#include "bench/child_process.h"
#include "bench/engine_benchmarks.h"
#include "bench/tables_only.h"
#include "bench/timing.h"
#include "commands/scan_command.h"

namespace pluckor::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kListPeakLimit = 16 * kMegabyte;
// Larger chunks leave the processor's cache between the copy into the buffer
// and the next, smaller ones cost more calls: 1 MiB is the fastest here.
constexpr std::size_t kChunkSize = std::size_t{1} << 20;

const std::string kWholeFile = "read whole file";
const std::string kTablesOnly = "tables only";
const std::string kTablesMapped = "tables only, mapped";
const std::string kFloor = "C preads, same output";
const std::string kCat = "cat";
const std::string kColdCat = "cat, cold cache";
const std::string kCatPath = "/bin/cat";

// Drops the file's pages from the page cache, so that the next read comes
// from the disk. (The whole cache cannot be dropped without privileges that
// a benchmark should not need, and that would slow every other program.)
void Evict(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  // A length of 0 reaches to the end of the file. The call returns its error number instead of
  // setting errno, so the result can be tested after the close.
  const int advised = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
  if (advised != 0) throw std::runtime_error("cannot drop " + path + " from the page cache");
}

// The scan knows an archive's layout by its bare name, so it runs in the
// archive's folder; the change of folder costs microseconds.
class InFolder {
 public:
  // previous_ is set before the body changes folder, so the destructor can go back even when an
  // exception ends the scope. The folder belongs to the whole process: relative paths mean
  // something else while this object lives.
  explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(previous_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path previous_;
};

// One archive's list and the reads it is measured against.
class ListSubject {
 public:
  // path_ is built from the absolute folder_, which relies on folder_ being declared first. It
  // thus still names the archive while InFolder has moved the process elsewhere.
  ListSubject(const fs::path& folder, const std::string& name)
      : folder_(fs::absolute(folder)), name_(name), path_((folder_ / name).string()), chunk_(kChunkSize) {
    const InFolder in(folder_);
    PlainTextureList list;
    ArchiveBytes archive;
    Require(ScanArchive(name_, list, archive), "the scan");
    rows_ = list.RowCount();
    archiveBytes_ = archive.size();
    tablesOnly_ = TablesOnlyReads(list.rows(), path_);
    floorArguments_ = {path_};
    for (const TablePosition& table : TablePositions(list.rows(), path_)) {
      floorArguments_.push_back(table.section + ":" + std::to_string(table.position));
    }
    // The floor is a floor only if it prints what the list prints.
    if (OutputOf(PLUCKOR_LIST_FLOOR_PATH, floorArguments_) != OutputOf(PLUCKOR_CLI_PATH, ListArguments())) {
      throw std::runtime_error("pluckor-list-floor and pluckor-cli list print different rows for " + path_);
    }
    // One buffer serves the ranges in turn, so the largest sets its size: ranges of 400, 1000 and
    // 32 bytes need 1000. Allocated here, it adds nothing to the timed reads.
    std::size_t largest = 0;
    for (const FileRange& read : tablesOnly_) largest = std::max(largest, read.size);
    readBuffer_ = AlignedBuffer(largest);
  }

  // Steps that run a child fill the third member, which returns the seconds RunChild reports;
  // steps that work in this process fill the second, which returns nothing.
  TimedStep List(bool cold = false) {
    return {Eviction(cold), {}, [this] {
              const ChildRun run = RunChild(PLUCKOR_CLI_PATH, ListArguments());
              // Keeps the highest peak over every run, warm or cold, so one run above the limit is
              // enough to miss it.
              peakBytes_ = std::max(peakBytes_, run.peakBytes);
              return run.seconds;
            }};
  }
  TimedStep Floor() const {
    return {{}, {}, [this] { return RunChild(PLUCKOR_LIST_FLOOR_PATH, floorArguments_).seconds; }};
  }
  TimedStep Cat(bool cold = false) const {
    return {Eviction(cold), {}, [this] { return RunChild(kCatPath, {path_}).seconds; }};
  }
  TimedStep WholeFile() const {
    return {{}, [this] { ReadInChunks(path_, chunk_); }};
  }
  TimedStep TablesOnly() const {
    return {{}, [this] { ReadRanges(path_, tablesOnly_, readBuffer_); }};
  }
  TimedStep TablesMapped() const {
    return {{}, [this] { CopyMappedRanges(path_, tablesOnly_, readBuffer_); }};
  }
  // The child's start and end alone.
  static TimedStep StartUp() {
    return {{}, {}, [] { return RunChild(PLUCKOR_CLI_PATH, {"--version"}).seconds; }};
  }
  TimedStep Scan() {
    // The previous result is freed in the preparation, and the new one outlives the step in
    // scanned_, so that releasing a list and its archive is kept apart from the scan itself.
    return {[this] { scanned_.reset(); }, [this] {
              const InFolder in(folder_);
              Scanned& fresh = scanned_.emplace();
              Require(ScanArchive(name_, fresh.list, fresh.archive), "the scan");
            }};
  }

  const std::string& name() const { return name_; }
  int rows() const { return rows_; }
  std::int64_t archiveBytes() const { return archiveBytes_; }
  std::int64_t peakBytes() const { return peakBytes_; }

 private:
  std::vector<std::string> ListArguments() const { return {"-C", folder_.string(), "list", name_}; }
  std::function<void()> Eviction(bool cold) const {
    // An empty function stands for no preparation.
    if (!cold) return {};
    return [this] { Evict(path_); };
  }

  struct Scanned {
    PlainTextureList list;
    ArchiveBytes archive;
  };

  fs::path folder_;
  std::string name_;
  std::string path_;
  AlignedBuffer chunk_;
  std::vector<FileRange> tablesOnly_;
  std::vector<std::string> floorArguments_;
  AlignedBuffer readBuffer_;
  std::optional<Scanned> scanned_;
  int rows_ = 0;
  std::int64_t archiveBytes_ = 0;
  std::int64_t peakBytes_ = 0;
};

}  // namespace

ListBenchmark BenchmarkList(const fs::path& folder, const std::string& name, int repetitions) {
  ListSubject subject(folder, name);
  // The times come back in the order of the steps, so a step added or moved here must be matched
  // in the indices below.
  const std::vector<double> times =
      MeasureInTurn(repetitions, {subject.List(), subject.Floor(), subject.Cat(), subject.WholeFile(),
                                  subject.TablesOnly(), subject.TablesMapped(), subject.Scan(), ListSubject::StartUp()});
  const double list = times[0], floor = times[1], cat = times[2], whole = times[3], tables = times[4];
  const double mapped = times[5], scan = times[6], startUp = times[7];
  // From the disk: each side finds the file evicted from the cache.
  const std::vector<double> cold = MeasureInTurn(repetitions, {subject.List(true), subject.Cat(true)});
  // A ratio goal multiplies the baseline's time: with a floor of 10 ms and a cat of 9 ms, the list
  // may take 12 ms by the first row and 11.7 ms by the second. The peak is read after both
  // measurements, so it covers the cold runs too.
  return {{{"pluckor-cli list", name, list, floor, Goal::Ratio(1.2), kFloor},
           {"pluckor-cli list", name, list, cat, Goal::Ratio(1.3), kCat},
           {"pluckor-cli list", name, list, whole, Goal::None(), kWholeFile},
           {"pluckor-cli list", name, list, tables, Goal::Ratio(1.3), kTablesOnly},
           {"pluckor-cli list", name, list, mapped, Goal::None(), kTablesMapped},
           {"pluckor-cli list, cold cache", name, cold[0], cold[1], Goal::Ratio(2.5), kColdCat},
           {"scan, in process", name, scan, tables, Goal::None(), kTablesOnly},
           {"pluckor-cli --version", name, startUp, std::nullopt, Goal::None()}},
          {{"pluckor-cli list", name, subject.peakBytes(), kListPeakLimit}},
          subject.rows(),
          subject.archiveBytes()};
}

ListBenchmark BenchmarkLargeList(const fs::path& largeFolder, const fs::path& folder, const std::string& name,
                                 int repetitions) {
  ListSubject large(largeFolder, name);
  // The first constructor has put the working folder back by now, so a relative `folder` is
  // resolved from the same place as `largeFolder`.
  ListSubject usual(folder, name);
  const std::vector<double> times =
      MeasureInTurn(repetitions, {large.List(), large.WholeFile(), large.TablesOnly(), usual.List()});
  const double list = times[0], whole = times[1], tables = times[2], usualList = times[3];
  // Both archives have the same name, so the size tells them apart in the table.
  const std::string archive = name + " " + SizeText(large.archiveBytes());
  // The last row checks that the time hardly grows with the bytes: if the usual list takes 10 ms,
  // the large one may take 15 ms, however much bigger its file is.
  return {{{"pluckor-cli list", archive, list, whole, Goal::None(), kWholeFile},
           {"pluckor-cli list", archive, list, tables, Goal::None(), kTablesOnly},
           {"pluckor-cli list", archive, list, usualList, Goal::Ratio(1.5),
            "list of " + name + " " + SizeText(usual.archiveBytes())}},
          {{"pluckor-cli list", archive, large.peakBytes(), kListPeakLimit}},
          large.rows(),
          large.archiveBytes()};
}

}  // namespace pluckor::bench
