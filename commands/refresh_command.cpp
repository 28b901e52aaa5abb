#include "commands/refresh_command.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/journal_origin.h"
#include "archive/native_path.h"
#include "archive/regular_file.h"
#include "commands/command_rows.h"
#include "commands/command_text.h"
#include "commands/loaded_packs.h"
#include "pack/pack_matching.h"
#include "pack/pack_plan.h"
#include "pack/pack_zip_writer.h"

namespace pluckor {
namespace {

// The most bytes a pack of `manifest` can need: its manifest, its PNG files
// and the zip's headers for them.
std::int64_t MostPackBytes(const PackManifest& manifest, int listRows) {
  constexpr std::int64_t kZipBytesPerEntry = 1024;
  std::int64_t most = MostManifestBytes(listRows) + kZipBytesPerEntry;
  for (const PackRow& row : manifest.rows) most += MostPngBytes(row.width, row.length) + kZipBytesPerEntry;
  return most;
}

Failure NotTheOriginal(const PlannedRow& row, const TextureList& list, const ArchiveBytes& archive,
                       const std::string& packName) {
  const TextureRow& listed = list.Row(row.number);
  return {archive.name, TexturePlacement::Of(listed).offset,
          "holds not the texture " + packName + " was made from (CRC-32 " + Crc32Text(row.packed->originalCrc32) +
              ") but " + Crc32Text(row.crc32) +
              ", nor does its undo journal hold it; refresh needs the archive as it was when the pack was made",
          listed.text};
}

// The file that a pack named through symbolic links is. The pack is
// rewritten where it lies, as an archive is written through its link, and
// the link stays as it is.
std::string LinkedFile(const std::string& packPath, const std::string& leftAlone) {
  std::error_code error;
  const std::filesystem::path named = NativePath(packPath);
  if (!std::filesystem::is_symlink(named, error)) return packPath;
  const std::filesystem::path file = std::filesystem::canonical(named, error);
  if (error) throw FailureError({packPath, std::nullopt, "cannot follow its link: " + error.message() + "; " + leftAlone});
  return Utf8Path(file);
}

}  // namespace

Outcome RefreshTexturePack(const TextureList& list, const ArchiveBytes& archive, const std::string& packPath,
                           Messages& messages) {
  return RunCommand([&] {
    archive.RequireUnchanged();
    const FileIdentity checked =
        file_access::OpenRegularFile(packPath, {}, "cannot open the texture pack").identity;
    LoadedPacks packs = LoadedPacks::Open({packPath}, list);
    const PackManifest& manifest = packs.manifests.front();
    const std::string& packName = packs.names.front();
    const std::vector<PlannedRow> plan =
        PlanPackStack(packs.manifests, packs.names, list, archive, PackMatch::kNameAndOffset);
    packs.RequireFilesHeld();
    // A row whose record changed since the pack was made may still have it
    // in the undo journal, from before the journal's first command.
    std::optional<ArchiveBeforeJournal> origin;
    bool journalLookedFor = false;
    std::vector<std::optional<TextureRecord>> fromJournal(plan.size());
    std::vector<Failure> refusals;
    for (std::size_t k = 0; k < plan.size(); ++k) {
      const PlannedRow& row = plan[k];
      if (row.action == PlanAction::kWrite) continue;
      if (!journalLookedFor) origin = ArchiveBeforeJournal::Open(archive.name);
      journalLookedFor = true;
      if (origin) {
        const TextureRow& listed = list.Row(row.number);
        const TextureRecord now = TextureRecord::ReadFromCheckedArchive(archive, listed);
        ByteArray bytes = origin->Before(now.placement().offset, now.bytes());
        if (RecordCrc32(bytes) == row.packed->originalCrc32) {
          fromJournal[k] = TextureRecord::FromBytes(std::move(bytes), now.placement(), archive.name, listed.text);
          continue;
        }
      }
      refusals.push_back(NotTheOriginal(row, list, archive, packName));
    }
    const std::string leftAlone = packName + " was left as it was.";
    if (!refusals.empty()) return Outcome::Failed(std::move(refusals), "", leftAlone);

    PackManifest refreshed = manifest;
    std::vector<std::string> changed;
    std::vector<int> order(plan.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    if (!VisitRows(order, messages, [&](int k) {
          const PlannedRow& row = plan[static_cast<std::size_t>(k)];
          const std::optional<TextureRecord>& journalled = fromJournal[static_cast<std::size_t>(k)];
          const TextureRecord before =
              journalled ? *journalled : TextureRecord::ReadFromCheckedArchive(archive, list.Row(row.number));
          const std::uint32_t crc = RecordCrc32(RecordFromPackPng(packs.zips.front(), *row.packed, before));
          if (crc == row.packed->crc32) return;
          refreshed.rows[static_cast<std::size_t>(row.packed - manifest.rows.data())].crc32 = crc;
          changed.push_back(row.packed->name);
        })) {
      return Outcome::Cancelled("Refresh stopped: " + leftAlone);
    }
    const std::string rows = CountOf(manifest.rows.size(), "row", "rows");
    if (changed.empty()) {
      return Outcome::Completed(packName + " is up to date: the PNG files of its " + rows +
                                " give what pack.json promises; it was left as it was");
    }
    const std::string packFile = LinkedFile(packPath, leftAlone);
    // The PNG files go into the new zip as they are, from the pack as it
    // was checked: its identity (which every write moves) is the same
    // before the check and after this read.
    ByteArray next;
    {
      const file_access::RegularFile again = file_access::OpenRegularFile(packFile, {}, "cannot open the texture pack");
      const FailureError changedMeanwhile({packPath, std::nullopt, "changed while refresh read it; " + leftAlone});
      if (again.identity != checked) throw changedMeanwhile;
      if (checked.size > MostPackBytes(manifest, list.RowCount())) {
        throw FailureError({packPath, std::nullopt, "is larger than its rows can need; " + leftAlone});
      }
      ByteArray zip(static_cast<std::size_t>(checked.size));
      file_access::ReadAt(packPath, again.file.get(), zip.data(), checked.size, 0);
      if (file_access::IdentityOf(packPath, again.file.get()) != checked) throw changedMeanwhile;
      next = WithManifest(zip, packs.zips.front().ZipName(kManifestEntry), refreshed);
    }
    // Windows may refuse to replace a file that is open, even by this
    // program: the pack is closed before it is replaced.
    packs.zips.clear();
    file_access::WriteNew(packFile, next);
    std::string names;
    for (const std::string& name : changed) names += (names.empty() ? "" : ", ") + name;
    return Outcome::Completed(packName + " refreshed: " + std::to_string(changed.size()) + " of its " + rows +
                              " changed (" + names + "); pack.json now promises what their PNG files give");
  });
}

}  // namespace pluckor
