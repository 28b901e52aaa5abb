#include "pack/pack_contents.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string_view>
#include <thread>
#include <utility>

#include "archive/failure.h"
#include "archive/parallel_for.h"
#include "pack/pack_png_stream.h"
#include "pack/pack_zip_writer.h"
#include "texture/bmp_header.h"
#include "texture/file_names.h"
#include "texture/imported_body.h"
#include "texture/png_export.h"
#include "texture/texture_record.h"

namespace pluckor {
namespace {

using RowKey = std::pair<std::string_view, std::int32_t>;  // the row's text and its Offset

RowKey KeyOf(const TextureRow& row) { return {row.text, row.offset}; }

// A list's rows by name and Offset, without copying a name: their numbers
// in the order of their keys, those of one key in list order. `list` must
// outlive it.
class RowsByKey {
 public:
  explicit RowsByKey(const TextureList& list) : list_(list), numbers_(static_cast<std::size_t>(list.RowCount())) {
    for (std::size_t k = 0; k < numbers_.size(); ++k) numbers_[k] = static_cast<int>(k) + 1;
    std::ranges::stable_sort(numbers_, {}, [&](int number) { return KeyOf(list.Row(number)); });
  }

  // The number of the first row listed with `row`'s name and Offset; 0
  // when there is none.
  int First(const TextureRow& row) const {
    const RowKey key = KeyOf(row);
    const auto found = std::ranges::lower_bound(numbers_, key, {}, [&](int number) { return KeyOf(list_.Row(number)); });
    return found != numbers_.end() && KeyOf(list_.Row(*found)) == key ? *found : 0;
  }

 private:
  const TextureList& list_;
  std::vector<int> numbers_;
};

constexpr SubItem kComparedValues[] = {kFilesize, kWidth, kHeight, kColors};
const std::string kPngExtension = ".png";

[[noreturn]] void RefuseRow(const ArchiveBytes& archive, const TextureRow& row, const std::string& reason) {
  throw FailureError({archive.name, row.offset, reason, row.text});
}

// The rows of `original` by name and Offset, once both scans are known to
// list the same rows alike.
RowsByKey MatchRows(const TextureList& modded, const ArchiveBytes& moddedArchive, const TextureList& original,
                    const ArchiveBytes& originalArchive) {
  RowsByKey originalRows(original);
  std::vector<bool> seen(static_cast<std::size_t>(original.RowCount()) + 1, false);
  for (int number = 1; number <= modded.RowCount(); ++number) {
    const TextureRow& row = modded.Row(number);
    const int found = originalRows.First(row);
    if (found == 0) RefuseRow(moddedArchive, row, "not listed by " + originalArchive.name);
    const TextureRow& twin = original.Row(found);
    for (const SubItem item : kComparedValues) {
      if (row.Value(item) != twin.Value(item)) {
        RefuseRow(moddedArchive, row,
                  std::string("its ") + kColumnCaptions[item] + " is " + std::to_string(row.Value(item)) + ", but " +
                      std::to_string(twin.Value(item)) + " in " + originalArchive.name);
      }
    }
    seen[static_cast<std::size_t>(found)] = true;
  }
  for (int number = 1; number <= original.RowCount(); ++number) {
    if (!seen[static_cast<std::size_t>(originalRows.First(original.Row(number)))]) {
      RefuseRow(originalArchive, original.Row(number), "not listed by " + moddedArchive.name);
    }
  }
  return originalRows;
}

// Making and checking PNG files is most of a pack's time; eight threads, as
// for the export's.
constexpr int kPackThreads = 8;
// How far the making of PNG files may run ahead of the zip writer, in
// bytes of records.
constexpr std::int64_t kAheadBytes = 2 << 20;

// Refuses the changed record unless its exported PNG file, applied over the
// original record, gives it back exactly. The picture is the one that file
// shows, made without encoding or decoding it.
void RequireCarried(const TextureRecord& changed, const TextureRecord& before) {
  ByteArray applied(before.bytes().begin(), before.bytes().begin() + kRecordHeaderSize);
  try {
    RequirePictureLayout(before);
    const ImportedBody body = BodyFromPicture(before, ExportedPngPicture(changed), ImageFormat::kPng);
    applied.insert(applied.end(), body.bytes.begin(), body.bytes.end());
  } catch (const FailureError& error) {
    if (!error.failure().file.empty()) throw;
    changed.Fail("its exported PNG cannot be read back: " + error.failure().reason);
  }
  if (!std::ranges::equal(applied, changed.bytes())) {
    changed.Fail("the change lies where its PNG cannot carry it (the record's header, or bytes outside the "
                 "picture and its palette), so it cannot go into a texture pack");
  }
}

// What the search learnt of one row.
struct Looked {
  bool changed = false;
  std::uint32_t originalCrc32 = 0;
  std::uint32_t crc32 = 0;
};

bool Between(const RowProgress& progress, std::size_t done, std::size_t offset, std::size_t total) {
  return !progress || progress(static_cast<int>(offset + done), static_cast<int>(total));
}

}  // namespace

std::string ChangedRows::File(std::size_t index) const {
  const auto other = std::ranges::lower_bound(otherFiles, index, {}, &std::pair<std::size_t, std::string>::first);
  return other != otherFiles.end() && other->first == index ? other->second : rows[index].row->text + kPngExtension;
}

ManifestRows ChangedRows::Manifest() const {
  return {archive, rows.size(), [this](std::size_t index) {
            const ChangedRow& changed = rows[index];
            const TexturePlacement texture = TexturePlacement::Of(*changed.row);
            return PackRow{changed.row->text, texture.offset, texture.filesize,      texture.width, texture.height,
                           texture.colors,    File(index),    changed.originalCrc32, changed.crc32};
          }};
}

std::optional<ChangedRows> FindRowsChangedSince(const TextureList& list, const ArchiveBytes& archive,
                                                const RecordBefore& before, const RowProgress& progress) {
  // Rows listed twice with one name and Offset are the same record.
  std::vector<int> numbers;
  const auto total = static_cast<std::size_t>(list.RowCount());
  {
    const RowsByKey rows(list);
    for (int number = 1; number <= list.RowCount(); ++number) {
      if (rows.First(list.Row(number)) == number) numbers.push_back(number);
    }
  }
  std::vector<Looked> looked(numbers.size());
  archive.RequireUnchanged();
  const bool finished = ForEachInParallel(
      numbers.size(), kPackThreads,
      [&](std::size_t index) {
        const TextureRecord changed = TextureRecord::ReadFromCheckedArchive(archive, list.Row(numbers[index]));
        const TextureRecord then = before(numbers[index], changed);
        if (std::ranges::equal(changed.bytes(), then.bytes())) return;
        RequireCarried(changed, then);
        looked[index] = {true, RecordCrc32(then.bytes()), RecordCrc32(changed.bytes())};
      },
      [&](std::size_t done) { return Between(progress, done, 0, total); });
  if (!finished) return std::nullopt;
  archive.RequireUnchanged();

  const RowFileNames files(list, kPngExtension);
  ChangedRows changed;
  changed.archive = ManifestArchiveName(archive.name);
  changed.rows.reserve(static_cast<std::size_t>(std::ranges::count(looked, true, &Looked::changed)));
  for (std::size_t index = 0; index < numbers.size(); ++index) {
    if (!looked[index].changed) continue;
    const TextureRow& row = list.Row(numbers[index]);
    const std::string& file = files.For(numbers[index]);
    if (file != row.text + kPngExtension) changed.otherFiles.emplace_back(changed.rows.size(), file);
    changed.rows.push_back({&row, looked[index].originalCrc32, looked[index].crc32});
  }
  return changed;
}

std::optional<ChangedRows> FindChangedRows(const TextureList& modded, const ArchiveBytes& moddedArchive,
                                           const TextureList& original, const ArchiveBytes& originalArchive,
                                           const RowProgress& progress) {
  const RowsByKey originalRows = MatchRows(modded, moddedArchive, original, originalArchive);
  originalArchive.RequireUnchanged();
  std::optional<ChangedRows> changed = FindRowsChangedSince(
      modded, moddedArchive,
      [&](int number, const TextureRecord&) {
        return TextureRecord::ReadFromCheckedArchive(originalArchive,
                                                     original.Row(originalRows.First(modded.Row(number))));
      },
      progress);
  originalArchive.RequireUnchanged();
  return changed;
}

bool WriteChangedRows(const std::string& path, const ChangedRows& changed, const ArchiveBytes& moddedArchive,
                      std::time_t made, const RowProgress& progress) {
  const std::size_t rows = changed.rows.size();
  std::vector<std::int64_t> recordBytes;
  recordBytes.reserve(rows);
  for (const ChangedRow& row : changed.rows) recordBytes.push_back(row.row->filesize);
  PngStream stream(recordBytes, kAheadBytes);
  // Laid out here, so that libzip's record of each entry takes the place
  // of what finding the rows let go.
  PackZipWriter zip(
      path, changed.Manifest(),
      [&](std::size_t index) {
        const ByteArray* png = stream.Take(index);
        // Once the last is made, all are: none read a changed archive.
        if (png != nullptr && index + 1 == rows) moddedArchive.RequireUnchanged();
        return png;
      },
      made);
  bool written = false;
  std::exception_ptr writeFailure;
  moddedArchive.RequireUnchanged();
  {
    // libzip writes on a thread of its own, taking each row's PNG file as
    // soon as it is made, while this thread and the others make the next.
    const std::jthread writer([&] {
      try {
        written = zip.Write();
      } catch (...) {
        writeFailure = std::current_exception();
      }
      stream.EndWriting();
    });
    try {
      ForEachInParallel(
          rows, kPackThreads,
          [&](std::size_t index) {
            if (!stream.AwaitRoom(index)) return;
            ByteArray png =
                BuildExportedPng(TextureRecord::ReadFromCheckedArchive(moddedArchive, *changed.rows[index].row));
            png.shrink_to_fit();  // it waits for the writer: only its bytes
            stream.Put(index, std::move(png));
          },
          [&](std::size_t done) { return !stream.writingEnded() && Between(progress, done, 0, rows); });
    } catch (...) {
      stream.Close();
      throw;
    }
    stream.Close();
  }
  if (writeFailure) std::rethrow_exception(writeFailure);
  return written;
}

}  // namespace pluckor
