#include "commands/apply_command.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "archive/failure.h"
#include "archive/in_place_write.h"
#include "archive/native_path.h"
#include "commands/command_rows.h"
#include "commands/command_text.h"
#include "commands/journal_text.h"
#include "pack/pack_manifest.h"
#include "pack/pack_matching.h"
#include "pack/pack_zip_reader.h"
#include "texture/record_bounds.h"

namespace pluckor {
namespace {

std::vector<Failure> Conflicts(const std::vector<MatchedPackRow>& matched, const ArchiveBytes& scanned,
                               const std::string& packName) {
  std::vector<Failure> conflicts;
  for (const MatchedPackRow& row : matched) {
    if (row.state != PackRowState::kConflict) continue;
    conflicts.push_back({scanned.name, row.row->offset,
                         "holds neither the texture " + packName + " was made from nor the one it brings (CRC-32 " +
                             Crc32Text(row.crc32) + ", not " + Crc32Text(row.row->originalCrc32) +
                             "): another mod or an edit changed it",
                         row.row->name});
  }
  return conflicts;
}

}  // namespace

Outcome ApplyTexturePack(const TextureList& list, ArchiveBytes& scanned, const std::string& packPath,
                         Messages& messages) {
  const std::string packName = Utf8Path(NativePath(packPath).filename());
  return RunCommand([&] {
    scanned.RequireUnchanged();
    const PackZipReader pack = PackZipReader::Open(packPath);
    const ByteArray json = pack.ReadEntry(kManifestEntry, MostManifestBytes(list.RowCount()), "the manifest");
    const PackManifest manifest =
        ParseManifest(std::string_view(reinterpret_cast<const char*>(json.data()), json.size()), packPath);
    const std::vector<MatchedPackRow> matched = MatchPackRows(manifest, list, scanned, packPath);
    RequireFilesHeld(manifest, pack);
    if (std::vector<Failure> conflicts = Conflicts(matched, scanned, packName); !conflicts.empty()) {
      return Outcome::Failed(std::move(conflicts), "", "Nothing was written into " + scanned.name + ".");
    }

    std::vector<const MatchedPackRow*> toWrite;
    std::vector<int> numbers;
    for (const MatchedPackRow& row : matched) {
      if (row.state != PackRowState::kToWrite) continue;
      toWrite.push_back(&row);
      numbers.push_back(row.number);
    }
    const std::size_t applied = matched.size() - toWrite.size();
    if (matched.empty()) return Outcome::Completed(packName + " holds no rows: nothing was written into " + scanned.name);
    if (toWrite.empty()) {
      return Outcome::Completed("Nothing written into " + scanned.name + ": " +
                                (applied == 1 ? "the row" : "all " + std::to_string(applied) + " rows") + " of " +
                                packName + " already applied");
    }
    RequireRecordsApart(list, numbers);

    std::vector<RecordPatch> patches;
    patches.reserve(toWrite.size());
    std::vector<int> order(toWrite.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    if (!VisitRows(order, messages,
                   [&](int k) { patches.push_back(PackRowPatch(pack, *toWrite[static_cast<std::size_t>(k)], list, scanned)); })) {
      return Outcome::Cancelled("Applying " + packName + " stopped before writing: nothing was written into " +
                                scanned.name + ".");
    }
    // A pack goes in whole, so the writer is not stopped halfway; it still
    // shows how far it is.
    InPlaceReport report;
    const int written = WriteRecordPatches(
        scanned, "apply", patches,
        [&](int done, int total) {
          messages.Progress(done, total);
          return true;
        },
        &report);
    return Outcome::Completed(CountOf(static_cast<std::size_t>(written), "row", "rows") + " written into " +
                                  scanned.name + " from " + packName +
                                  (applied > 0 ? " (" + std::to_string(applied) + " already applied)" : "") +
                                  "; " + JournalSizeLine(report.journal),
                              report.notices);
  });
}

}  // namespace pluckor
