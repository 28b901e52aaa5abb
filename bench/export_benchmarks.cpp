/*
 * Times Export All for BMP and PNG in rounds, next to baselines that create, compare or overwrite
 * files of the same sizes. The file lists come first, in two forms: bare names for the export and
 * for calls relative to an open folder, and names with a folder for calls by path and for error
 * messages. Filler buffers, folder descriptors and libpng's input are then prepared outside the
 * timing. The steps of a round depend on the files that earlier steps left, and their positions
 * are the indices by which the times are picked for the results.
 */
#include "bench/export_benchmarks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "bench/engine_benchmarks.h"
#include "bench/folder_writers.h"
#include "bench/timing.h"
#include "commands/export_command.h"
#include "texture/bmp_header.h"
#include "texture/file_names.h"
#include "texture/palette_entries.h"
#include "texture/texture_record.h"

namespace pluckor::bench {
namespace {

namespace fs = std::filesystem;

const std::string kBaselineFolder = "baseline/";
const std::string kPngFolder = "baseline/png/";
// Kept apart from baseline/png/, which the libpng step empties and fills again each round, while
// the files here must go on holding filler bytes.
const std::string kPngCompareFolder = "baseline/png-compare/";
// The result texts below say "8 threads" in words, so they have to change together with this
// number.
constexpr int kThreads = 8;

void FlushWrites() { ::sync(); }

// A folder opened once, for the baselines' calls relative to it.
class Folder {
 public:
  // When the open fails the constructor throws, so the destructor does not run and close is not
  // called with a negative descriptor.
  explicit Folder(const std::string& path)
      : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("cannot open the folder " + path);
  }
  ~Folder() { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_;
};

// Turns the result of a pb_ call into an exception: 0 is success, a negative value means that a
// file's bytes differ, and a positive one is an errno. `failed` is the index of the item that went
// wrong, so `files` must be in the same order as the items given to the call.
void Check(int error, std::size_t failed, const std::vector<PlannedFile>& files, const std::string& what) {
  if (error == 0) return;
  const std::string name = failed < files.size() ? files[failed].path : "?";
  throw std::runtime_error(what + " " + name + ": " + (error < 0 ? "differs" : std::strerror(error)));
}

// The files by their names alone, each holding `data`.
std::vector<pb_file> FilesOf(const std::vector<PlannedFile>& files, const std::uint8_t* data) {
  std::vector<pb_file> out;
  // The name is a pointer into the string in `files`, so that vector must outlive the result and
  // stay unchanged. The entries share `data`, which therefore needs the length of the largest
  // file.
  for (const PlannedFile& file : files) out.push_back({file.path.c_str(), data, file.size});
  return out;
}

// Takes the list by value, so the caller keeps its bare names.
std::vector<PlannedFile> WithFolder(std::vector<PlannedFile> files, const std::string& folder) {
  for (PlannedFile& file : files) file.path = folder + file.path;
  return files;
}

// The PNG file of each exported row, with its size as the export wrote it.
std::vector<PlannedFile> ExportedPngs(const PlainTextureList& list) {
  std::vector<PlannedFile> files;
  const RowFileNames names(list, ".png");
  for (int number = 1; number <= list.RowCount(); ++number) {
    // Export All skips these rows, and asking for the size of a file that it did not write would
    // throw.
    if (!HeaderTemplateName(list.Row(number).colors)) continue;
    const std::string name(names.For(number));
    files.push_back({name, static_cast<std::size_t>(fs::file_size(name))});
  }
  return files;
}

// Each exported row's picture as libpng takes it, straight from its record:
// the archive's rows are PNG's rows, top first, 16 colours packed high
// nibble first as in PNG.
struct Pictures {
  // The pictures' `rows` point into these records, so both are kept in one struct and must live
  // equally long.
  std::vector<TextureRecord> records;
  std::vector<pb_picture> pictures;
};

Pictures PicturesOf(const PlainTextureList& list, const ArchiveBytes& archive, const std::vector<PlannedFile>& pngs) {
  Pictures out;
  // Index into `pngs`. It stays in step with the records because ExportedPngs skips rows by the
  // same test in the same order.
  std::size_t next = 0;
  for (int number = 1; number <= list.RowCount(); ++number) {
    const TextureRow& row = list.Row(number);
    if (!HeaderTemplateName(row.colors)) continue;
    out.records.push_back(TextureRecord::ReadFromCheckedArchive(archive, row));
  }
  out.pictures.reserve(out.records.size());
  // A second loop, once the records are complete: a push_back could move the records while
  // pictures already point into them.
  for (const TextureRecord& record : out.records) {
    const TexturePlacement& texture = record.placement();
    const int depth = texture.colors == 16 ? 4 : 8;
    pb_picture picture{};
    picture.name = pngs[next++].path.c_str();
    picture.width = static_cast<std::uint32_t>(texture.width);
    picture.height = static_cast<std::uint32_t>(texture.height);
    picture.bit_depth = depth;
    picture.rows = record.BodyPixels().data();
    picture.row_bytes = static_cast<std::size_t>(TextureRecord::RowBytes(texture.width, texture.colors));
    // The bits of a row rounded up to whole bytes: 5 pixels of 4 bits are 20 bits, and (20 + 7) /
    // 8 gives 3 bytes. With fewer, libpng would read past the end of a row.
    if (picture.row_bytes < (picture.width * static_cast<std::uint32_t>(depth) + 7) / 8) {
      throw std::runtime_error(std::string(picture.name) + ": rows shorter than PNG's");
    }
    const std::vector<Rgba> shown = ShownPalette(record.BodyPalette(), ImageFormat::kPng);
    picture.palette_count = static_cast<int>(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      picture.palette[i] = {shown[i].red, shown[i].green, shown[i].blue};
      picture.trans[i] = shown[i].alpha;
      // Ends as one past the last entry that is not opaque: alphas 255, 0, 128, 255 give 3. A
      // fully opaque palette leaves 0, and the encoder then writes no transparency chunk.
      if (shown[i].alpha != 255) picture.trans_count = static_cast<int>(i) + 1;
    }
    out.pictures.push_back(picture);
  }
  return out;
}

}  // namespace

std::vector<PlannedFile> ExportedFiles(const PlainTextureList& list, const std::string& folder) {
  std::vector<PlannedFile> files;
  const RowFileNames names(list, ".bmp");
  for (int number = 1; number <= list.RowCount(); ++number) {
    const TextureRow& row = list.Row(number);
    if (!HeaderTemplateName(row.colors)) continue;  // rows that Export All skips
    // The BMP file is 10 bytes shorter than the row's record in the archive: a filesize of 5184
    // gives 5174.
    files.push_back({folder + names.For(number), static_cast<std::size_t>(row.filesize - 10)});
  }
  return files;
}

std::vector<Result> BenchmarkExport(const PlainTextureList& list, const ArchiveBytes& archive, int repetitions) {
  ConfirmingMessages messages;
  const auto exportAll = [&](ImageFormat format) {
    // `format` is captured by value because it is a parameter that ends with the outer lambda; the
    // other captures last until BenchmarkExport returns.
    return [&, format] { Require(ExportAll(list, archive, messages, format), "Export All"); };
  };
  // Makes the preparation for a step that must create its files: it removes them and flushes, so
  // that the removal is not charged to the timed part. It holds a reference to `files`, so it must
  // be given a named vector that lives through the measuring, not a temporary.
  const auto emptied = [](const std::vector<PlannedFile>& files) {
    return [&files] {
      RemoveFiles(files);
      FlushWrites();
    };
  };
  const std::vector<PlannedFile> bmpNames = ExportedFiles(list, "");
  const std::vector<PlannedFile> bmps = WithFolder(bmpNames, kBaselineFolder);
  // The PNG files' sizes are known once the export has written them.
  exportAll(ImageFormat::kPng)();
  const std::vector<PlannedFile> pngNames = ExportedPngs(list);
  const std::vector<PlannedFile> pngs = WithFolder(pngNames, kPngFolder);
  const std::vector<PlannedFile> pngCompared = WithFolder(pngNames, kPngCompareFolder);
  // These come before the Folder objects, which can only open folders that exist. Creating
  // baseline/png/ also creates baseline/ if needed.
  fs::create_directories(kPngFolder);
  fs::create_directories(kPngCompareFolder);

  // Serves the BMP and the PNG baselines alike, so it takes the larger of the two maxima.
  const AlignedBuffer filler(std::max(LargestSize(bmps), LargestSize(pngs)));
  const AlignedBuffer readBack(LargestSize(bmps));
  const Folder bmpFolder(kBaselineFolder), pngFolder(kPngFolder), pngCompareFolder(kPngCompareFolder);
  const std::vector<pb_file> bmpFiles = FilesOf(bmpNames, filler.data());
  const std::vector<pb_file> pngFillers = FilesOf(pngNames, filler.data());
  // Records are read and palettes converted here, untimed, so the libpng step measures encoding
  // and writing alone.
  const Pictures pictures = PicturesOf(list, archive, pngNames);
  std::size_t failed = 0;
  // The PNG files compared hold filler bytes of the exported files' lengths,
  // written once: comparing changes nothing.
  Check(pb_write_files(pngCompareFolder.fd(), pngFillers.data(), pngFillers.size(), kThreads, &failed), failed,
        pngCompared, "cannot write");
  const auto inFolder = [&failed](const Folder& folder, const std::vector<PlannedFile>& files, const char* what,
                                  int (*call)(int, const pb_file*, std::size_t, int, std::size_t*),
                                  const std::vector<pb_file>& items) {
    // Folder, files and items are kept as pointers, so what is passed must outlive the rounds.
    // `items` and `files` must list the same files in the same order, or an error would name the
    // wrong one.
    return [&failed, folder = &folder, files = &files, items = &items, what, call] {
      Check(call(folder->fd(), items->data(), items->size(), kThreads, &failed), failed, *files, what);
    };
  };

  // Every round runs the steps in this order: each "over the same files"
  // step and each comparison finds the files that the step before it left.
  const std::vector<double> times = MeasureInTurn(
      repetitions,
      {{emptied(bmpNames), exportAll(ImageFormat::kBmp)},
       {FlushWrites, exportAll(ImageFormat::kBmp)},
       {emptied(bmps), [&] { WriteFiles(bmps, filler.data()); }},
       {FlushWrites, [&] { CompareFiles(bmps, filler.data(), readBack); }},
       {FlushWrites, [&] { OverwriteFiles(bmps, filler.data()); }},
       {emptied(bmps), inFolder(bmpFolder, bmps, "cannot write", pb_write_files, bmpFiles)},
       {FlushWrites, inFolder(bmpFolder, bmps, "cannot compare", pb_compare_files, bmpFiles)},
       {emptied(pngNames), exportAll(ImageFormat::kPng)},
       {FlushWrites, exportAll(ImageFormat::kPng)},
       {emptied(pngs),
        [&] {
          // The pictures carry bare names, resolved against the descriptor; `pngs` serves only to
          // put the full path into an error message.
          Check(pb_write_pngs(pngFolder.fd(), pictures.pictures.data(), pictures.pictures.size(), kThreads, &failed),
                failed, pngs, "cannot write");
        }},
       {FlushWrites, inFolder(pngCompareFolder, pngCompared, "cannot compare", pb_compare_files, pngFillers)}});
  const std::string& name = archive.name;
  // Indices into `times`, in the order of the steps above: 0 to 6 for BMP, 7 to 10 for PNG. A step
  // added, moved or removed there needs the same change here, or results would silently show
  // another step's time.
  enum { kEmpty, kAgain, kCreate, kCompare, kOverwrite, kCreate8, kCompare8 };
  enum { kPngEmpty = kCompare8 + 1, kPngAgain, kPng8, kPngCompare8 };
  const std::string overwrite = "overwrite in place";
  // One measured export appears in several lines, each against a different baseline.
  return {{"export all, empty folder", name, times[kEmpty], times[kCreate8], Goal::Ratio(1.2), "8 threads write"},
          {"export all, empty folder", name, times[kEmpty], times[kCreate], Goal::Ratio(0.6), "create + write"},
          {"export all, empty folder", name, times[kEmpty], times[kOverwrite], Goal::Ratio(1.1), overwrite},
          {"export all, over same files", name, times[kAgain], times[kCompare8], Goal::Ratio(1.5),
           "8 threads compare"},
          {"export all, over same files", name, times[kAgain], times[kCompare], Goal::Ratio(0.5), "read + compare"},
          {"export all, over same files", name, times[kAgain], times[kOverwrite], Goal::Ratio(1.5), overwrite},
          {"export all PNG, empty folder", name, times[kPngEmpty], times[kPng8], Goal::Ratio(1.2),
           "8 threads libpng + write"},
          {"export all PNG, over same files", name, times[kPngAgain], times[kPngCompare8], Goal::Ratio(1.5),
           "8 threads compare"}};
}

}  // namespace pluckor::bench
