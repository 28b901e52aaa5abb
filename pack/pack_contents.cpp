#include "pack/pack_contents.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "archive/failure.h"
#include "archive/parallel_for.h"
#include "texture/bmp_header.h"
#include "texture/file_names.h"
#include "texture/imported_body.h"
#include "texture/png_export.h"
#include "texture/texture_record.h"

namespace pluckor {
namespace {

using RowKey = std::pair<std::string, std::int32_t>;  // the row's text and its Offset

RowKey KeyOf(const TextureRow& row) { return {row.text, row.offset}; }

constexpr SubItem kComparedValues[] = {kFilesize, kWidth, kHeight, kColors};

[[noreturn]] void RefuseRow(const ArchiveBytes& archive, const TextureRow& row, const std::string& reason) {
  throw FailureError({archive.name, row.offset, reason, row.text});
}

// The rows of `original` by name and Offset, once both scans are known to
// list the same rows alike.
std::map<RowKey, int> MatchRows(const TextureList& modded, const ArchiveBytes& moddedArchive, const TextureList& original,
                                const ArchiveBytes& originalArchive) {
  std::map<RowKey, int> originalRows;
  for (int number = 1; number <= original.RowCount(); ++number) originalRows.emplace(KeyOf(original.Row(number)), number);
  std::set<RowKey> seen;
  for (int number = 1; number <= modded.RowCount(); ++number) {
    const TextureRow& row = modded.Row(number);
    const auto found = originalRows.find(KeyOf(row));
    if (found == originalRows.end()) RefuseRow(moddedArchive, row, "not listed by " + originalArchive.name);
    const TextureRow& twin = original.Row(found->second);
    for (const SubItem item : kComparedValues) {
      if (row.Value(item) != twin.Value(item)) {
        RefuseRow(moddedArchive, row,
                  std::string("its ") + kColumnCaptions[item] + " is " + std::to_string(row.Value(item)) + ", but " +
                      std::to_string(twin.Value(item)) + " in " + originalArchive.name);
      }
    }
    seen.insert(found->first);
  }
  for (int number = 1; number <= original.RowCount(); ++number) {
    if (!seen.contains(KeyOf(original.Row(number)))) {
      RefuseRow(originalArchive, original.Row(number), "not listed by " + moddedArchive.name);
    }
  }
  return originalRows;
}

// Making and checking PNG files is most of a pack's time; eight threads, as
// for the export's.
constexpr int kPackThreads = 8;
constexpr std::int64_t kBatchBytes = 8 << 20;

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

ManifestRows ChangedRows::Manifest() const {
  return {archive, rows.size(), [this](std::size_t index) {
            const ChangedRow& changed = rows[index];
            const TexturePlacement texture = TexturePlacement::Of(*changed.row);
            return PackRow{changed.row->text, texture.offset,        texture.filesize, texture.width, texture.height,
                           texture.colors,    changed.file,          changed.originalCrc32, changed.crc32};
          }};
}

std::optional<ChangedRows> FindRowsChangedSince(const TextureList& list, const ArchiveBytes& archive,
                                                const RecordBefore& before, const RowProgress& progress) {
  // Rows listed twice with one name and Offset are the same record.
  std::vector<int> numbers;
  std::set<RowKey> visited;
  const auto total = static_cast<std::size_t>(list.RowCount());
  for (int number = 1; number <= list.RowCount(); ++number) {
    if (visited.insert(KeyOf(list.Row(number))).second) numbers.push_back(number);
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

  const RowFileNames files(list, ".png");
  ChangedRows changed;
  changed.archive = ManifestArchiveName(archive.name);
  changed.rows.reserve(static_cast<std::size_t>(std::ranges::count(looked, true, &Looked::changed)));
  for (std::size_t index = 0; index < numbers.size(); ++index) {
    if (!looked[index].changed) continue;
    changed.rows.push_back({&list.Row(numbers[index]), files.For(numbers[index]), looked[index].originalCrc32,
                            looked[index].crc32});
  }
  return changed;
}

std::optional<ChangedRows> FindChangedRows(const TextureList& modded, const ArchiveBytes& moddedArchive,
                                           const TextureList& original, const ArchiveBytes& originalArchive,
                                           const RowProgress& progress) {
  const std::map<RowKey, int> originalRows = MatchRows(modded, moddedArchive, original, originalArchive);
  originalArchive.RequireUnchanged();
  std::optional<ChangedRows> changed = FindRowsChangedSince(
      modded, moddedArchive,
      [&](int number, const TextureRecord&) {
        return TextureRecord::ReadFromCheckedArchive(originalArchive,
                                                     original.Row(originalRows.at(KeyOf(modded.Row(number)))));
      },
      progress);
  originalArchive.RequireUnchanged();
  return changed;
}

std::vector<ByteArray> CarriedPngs(const ChangedRows& changed, const ArchiveBytes& moddedArchive, std::size_t first,
                                   const RowProgress& progress) {
  std::size_t end = first;
  for (std::int64_t bytes = 0; end < changed.rows.size() && (end == first || bytes < kBatchBytes); ++end) {
    bytes += changed.rows[end].row->filesize;
  }
  std::vector<ByteArray> pngs(end - first);
  moddedArchive.RequireUnchanged();
  const bool finished = ForEachInParallel(
      pngs.size(), kPackThreads,
      [&](std::size_t index) {
        pngs[index] =
            BuildExportedPng(TextureRecord::ReadFromCheckedArchive(moddedArchive, *changed.rows[first + index].row));
      },
      [&](std::size_t done) { return Between(progress, done, first, changed.rows.size()); });
  if (!finished) return {};
  moddedArchive.RequireUnchanged();
  return pngs;
}

}  // namespace pluckor
