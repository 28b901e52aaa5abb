#include "pack/pack_contents.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "archive/failure.h"
#include "texture/bmp_header.h"
#include "texture/file_names.h"
#include "texture/imported_body.h"
#include "texture/png_codec.h"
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

// The exported PNG of the changed record, once it is known to give back
// exactly that record when applied over the original one.
ByteArray CarriedPng(const TextureRecord& changed, const TextureRecord& before) {
  ByteArray png = BuildExportedPng(changed);
  const TexturePlacement& texture = changed.placement();
  ByteArray applied(before.bytes().begin(), before.bytes().begin() + kRecordHeaderSize);
  try {
    RequirePictureLayout(before);
    const ImportedBody body = BodyFromPicture(before, ReadPng(png, texture.width, texture.height), ImageFormat::kPng);
    applied.insert(applied.end(), body.bytes.begin(), body.bytes.end());
  } catch (const FailureError& error) {
    if (!error.failure().file.empty()) throw;
    changed.Fail("its exported PNG cannot be read back: " + error.failure().reason);
  }
  if (!std::ranges::equal(applied, changed.bytes())) {
    changed.Fail("the change lies where its PNG cannot carry it (the record's header, or bytes outside the "
                 "picture and its palette), so it cannot go into a texture pack");
  }
  return png;
}

}  // namespace

std::optional<PackContents> CollectChangedRows(const TextureList& modded, const ArchiveBytes& moddedArchive,
                                               const TextureList& original, const ArchiveBytes& originalArchive,
                                               const RowProgress& progress) {
  const std::map<RowKey, int> originalRows = MatchRows(modded, moddedArchive, original, originalArchive);
  const RowFileNames files(modded, ".png");
  PackContents contents;
  contents.manifest.archive = ManifestArchiveName(moddedArchive.name);
  std::set<RowKey> visited;
  const int total = modded.RowCount();
  for (int number = 1; number <= total; ++number) {
    if (number > 1 && progress && !progress(number - 1, total)) return std::nullopt;
    const TextureRow& row = modded.Row(number);
    // Rows listed twice with one name and Offset are the same record.
    if (!visited.insert(KeyOf(row)).second) continue;
    const TextureRecord changed = TextureRecord::Read(moddedArchive, row);
    const TextureRecord before = TextureRecord::Read(originalArchive, original.Row(originalRows.at(KeyOf(row))));
    if (std::ranges::equal(changed.bytes(), before.bytes())) continue;
    const TexturePlacement& texture = changed.placement();
    contents.pngs.push_back(CarriedPng(changed, before));
    contents.manifest.rows.push_back({row.text, texture.offset, texture.filesize, texture.width, texture.height,
                                      texture.colors, files.For(number), RecordCrc32(before.bytes()),
                                      RecordCrc32(changed.bytes())});
  }
  return contents;
}

}  // namespace pluckor
