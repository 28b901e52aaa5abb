/*
 * Makes a texture pack from the rows of an archive that changed, measured against either an
 * untouched copy or the undo journal. Both commands run the same course: turn down an empty list
 * or an unknown archive name, check the archive and the pack's path inside RunCommand, find the
 * changed rows, and leave the writing and closing words to WritePack. They differ in where a row's
 * earlier bytes come from. Progress is passed to both the comparing and the writing, so either can
 * be stopped.
 */
#include "commands/pack_command.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include "archive/failure.h"
#include "archive/journal_format.h"
#include "archive/journal_origin.h"
#include "archive/native_path.h"
#include "commands/command_text.h"
#include "pack/pack_contents.h"

namespace pluckor {
namespace {

// The pack must never take the place of a file it is made from, nor of the
// archive's undo journal.
void RequireOwnPlace(const std::string& packPath, const std::vector<std::string>& others) {
  std::error_code error;
  for (const std::string& other : others) {
    // Compares the files themselves and not the spelling of their paths, so a relative path or a
    // link to the same file is caught too. With the error code, a pack that does not exist yet
    // gives false instead of an exception, and a new name passes.
    if (std::filesystem::equivalent(NativePath(packPath), NativePath(other), error)) {
      throw FailureError({packPath, std::nullopt, "is " + other + " itself; choose another name for the texture pack"});
    }
  }
}

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(NativePath(path), error);
  // On an error the path is given back as it came, as it serves only the closing message.
  return error ? path : Utf8Path(absolute.lexically_normal());
}

// Why no pack is made of `archive` when its name gives no layout; nothing
// when it does.
std::optional<Outcome> RefuseUnknownName(const ArchiveBytes& archive) {
  if (LayoutOf(archive.name)) return std::nullopt;
  return Outcome::Refused("a texture pack is made of \"CH.PAC\" or \"CH2.PAC\"; \"" + archive.name +
                          "\" is neither. Nothing was written.");
}

// The rows of `list` that differ from the untouched copy at `originalPath`.
// The copy's own rows are let go here, before the pack is written.
std::optional<ChangedRows> ChangesSinceCopy(const TextureList& list, const ArchiveBytes& archive,
                                            const std::string& originalPath, const RowProgress& progress) {
  PlainTextureList original;
  ArchiveBytes originalArchive;
  // The copy is read with the layout of the archive's name, as its own name may give none: it can
  // be called backup.bin. RefuseUnknownName has already made sure that the archive's name gives
  // one.
  WalkArchiveAs(originalPath, LayoutOf(archive.name), original, originalArchive);
  return FindChangedRows(list, archive, original, originalArchive, progress);
}

// Writes the rows found, or says why not.
Outcome WritePack(const std::optional<ChangedRows>& changed, const ArchiveBytes& archive, const std::string& packPath,
                  const RowProgress& progress, const std::string& nothingChanged,
                  std::vector<std::string> notes = {}) {
  // No value means that the comparison was stopped; a value without rows means that it ran to its
  // end and found no difference.
  if (!changed) return Outcome::Cancelled("Texture pack stopped: nothing was written.");
  if (changed->rows.empty()) return Outcome::Refused("nothing to pack: " + nothingChanged);
  // Dated as the archive was last written, so that the same changes give
  // the same pack.
  const auto made = static_cast<std::time_t>(archive.identity.modifiedNanoseconds / 1'000'000'000);
  const bool written = WriteChangedRows(packPath, *changed, archive, made, progress);
  if (!written) return Outcome::Cancelled("Texture pack stopped: nothing was written.");
  return Outcome::Completed(CountOf(changed->rows.size(), "row", "rows") + " of " + archive.name +
                                " packed into " + AbsolutePath(packPath),
                            std::move(notes));
}

}  // namespace

Outcome CreateTexturePack(const TextureList& list, const ArchiveBytes& archive, const std::string& originalPath,
                          const std::string& packPath, Messages& messages) {
  // An empty list ends as completed, before the name or any file is looked at.
  if (list.RowCount() == 0) return Outcome::Completed("List Empty!");
  if (std::optional<Outcome> refused = RefuseUnknownName(archive)) return *refused;
  return RunCommand([&] {
    // The rows and bytes were read earlier, so the file must still be the one they came from
    // before they are compared or packed.
    archive.RequireUnchanged();
    RequireOwnPlace(packPath, {archive.name, originalPath, journal::JournalPath(archive.name)});
    const RowProgress progress = [&](int done, int total) { return messages.Progress(done, total); };
    // The comparison is an argument, so it has ended before WritePack begins, and no pack is
    // started while rows are still being compared.
    return WritePack(ChangesSinceCopy(list, archive, originalPath, progress), archive, packPath, progress,
                     archive.name + " and " + originalPath + " hold the same textures");
  });
}

Outcome CreateTexturePackFromJournal(const TextureList& list, const ArchiveBytes& archive, const std::string& packPath,
                                     Messages& messages) {
  if (list.RowCount() == 0) return Outcome::Completed("List Empty!");
  if (std::optional<Outcome> refused = RefuseUnknownName(archive)) return *refused;
  const std::string journalPath = journal::JournalPath(archive.name);
  return RunCommand([&] {
    archive.RequireUnchanged();
    RequireOwnPlace(packPath, {archive.name, journalPath});
    // The lambda `before` refers to origin, which must therefore live until FindRowsChangedSince
    // has returned.
    const std::optional<ArchiveBeforeJournal> origin = ArchiveBeforeJournal::Open(archive.name);
    // No journal and a journal without commands end alike, as neither gives an earlier state to
    // compare with.
    if (!origin || origin->commands() == 0) {
      return Outcome::Refused("nothing to pack: " + journalPath + " holds no command");
    }
    // Rebuilds a row's earlier record: the journal gives what stood at the row's offset, starting
    // from its present bytes, and the result is read with the same placement, so that the two
    // records can be compared.
    const RecordBefore before = [&](int number, const TextureRecord& now) {
      return TextureRecord::FromBytes(origin->Before(now.placement().offset, now.bytes()), now.placement(),
                                      archive.name, list.Row(number).text);
    };
    const RowProgress progress = [&](int done, int total) { return messages.Progress(done, total); };
    const std::string commands = CountOf(origin->commands(), "command", "commands");
    const std::optional<ChangedRows> changed = FindRowsChangedSince(list, archive, before, progress);
    // The same rows are packed either way; the two endings differ only in what they tell the user.
    if (!origin->WrittenOutsideCommands()) {
      return WritePack(changed, archive, packPath, progress,
                       archive.name + " holds the textures it held before the first command in " + journalPath,
                       {"The changes since " + journalPath + " began: " + commands + "."});
    }
    // The journal holds no old bytes of what was written outside it, so
    // the rows that only those writes changed look untouched.
    const std::string outside = archive.name +
                                " was also written outside them (by commands cut from a damaged journal, or by "
                                "another program)";
    return WritePack(changed, archive, packPath, progress,
                     "the rows that the " + commands + " in " + journalPath + " wrote hold what they held before; " +
                         outside + ", which the journal cannot tell",
                     {"The changes of the " + commands + " in " + journalPath + ". " + outside +
                      ": rows that only those writes changed are not in the pack."});
  });
}

}  // namespace pluckor
