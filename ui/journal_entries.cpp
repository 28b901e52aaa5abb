/*
 * Reads an archive's undo journal into plain data for the window and words the question asked
 * before a cut. Read gives ReadJournalHistory a way to find the listed row around a changed range,
 * then turns the record bytes that come back into thumbnails and lets the bytes go. A FailureError
 * does not leave Read: it becomes text in the result, for one command's pictures or for the whole
 * journal.
 */
#include "ui/journal_entries.h"

#include <regex>

#include "archive/failure.h"
#include "commands/command_text.h"
#include "commands/outcome.h"
#include "texture/rows_by_offset.h"
#include "texture/texture_record.h"
#include "ui/thumbnail_image.h"

namespace pluckor {
namespace {

// The most bytes of records read for the thumbnails at once: those of the
// newest commands, before and after.
constexpr std::int64_t kPictureBytes = std::int64_t{32} << 20;

QImage Thumbnail(const ByteArray& bytes, const TextureRow& row, const std::string& archiveName, int side) {
  return ThumbnailImage(TextureRecord::FromBytes(bytes, TexturePlacement::Of(row), archiveName, row.text), side, 4,
                        ThumbnailLook::kAlphaOverCheckerboard);
}

// Relies on a firstRecord being there only for a range that lies in a listed row, since both
// firstRange and the row number are used unchecked. Both thumbnails are laid out by the row as it
// is listed now.
FirstRowPictures PicturesOf(const JournalCommand& command, const TextureList& listed, const RowsByOffset& rows,
                            const std::string& archiveName, int side) {
  FirstRowPictures pictures;
  if (!command.firstRecord) {
    pictures.missing = QString::fromStdString(command.noFirstRecord);
    return pictures;
  }
  const TextureRow& row = listed.Row(*rows.Holding(command.firstRange->offset));
  try {
    pictures.before = Thumbnail(command.firstRecord->before, row, archiveName, side);
    pictures.after = Thumbnail(command.firstRecord->after, row, archiveName, side);
    pictures.afterChecked = command.firstRecord->afterChecked;
    // Equal pictures alone are not enough: when the bytes are equal too, there is no hidden change
    // to explain.
    pictures.lookAlike = pictures.before == pictures.after && command.firstRecord->before != command.firstRecord->after;
    if (pictures.before.isNull()) pictures.missing = QString("a texture of %1 colours is not shown").arg(row.colors);
  } catch (const FailureError& error) {
    // Drops a before thumbnail that was made before the after one failed, so that no half pair is
    // shown.
    pictures = {};
    pictures.missing = QString::fromStdString(FailureLine(error.failure()));
  }
  return pictures;
}

}  // namespace

JournalEntries JournalEntries::Read(const std::string& archiveName, const TextureList* listed, int thumbnailSide,
                                   bool waitForLock) {
  JournalEntries read;
  read.path = journal::JournalPath(archiveName);
  try {
    // Declared outside the if because recordOf refers to it and must still find it during
    // ReadJournalHistory.
    std::optional<RowsByOffset> rows;
    RecordOfRange recordOf;
    if (listed) {
      rows.emplace(*listed);
      // Widens a changed range to its whole record: a range at 2100 that Holding places in a row
      // at 2048 with a filesize of 1000 gives {2048, 1000}.
      recordOf = [&](const JournalRange& range) -> std::optional<ArchiveRange> {
        const std::optional<int> number = rows->Holding(range.offset);
        if (!number) return std::nullopt;
        const TextureRow& row = listed->Row(*number);
        return ArchiveRange{row.offset, row.filesize};
      };
    }
    std::optional<JournalHistory> history = ReadJournalHistory(archiveName, {recordOf, kPictureBytes, waitForLock});
    if (!history) return read;
    read.busy = history->busy;
    read.commands = std::move(history->commands);
    // The thumbnails are all that is kept of the records' bytes.
    if (thumbnailSide > 0 && !listed) {
      read.noPictures = "Get Textures lists " + archiveName + ", and the commands' first rows show";
    }
    // Adds one entry per command, even where there is no thumbnail, so that the same index fits
    // both vectors.
    for (JournalCommand& command : read.commands) {
      if (!listed || thumbnailSide == 0) break;
      read.pictures.push_back(PicturesOf(command, *listed, *rows, archiveName, thumbnailSide));
      command.firstRecord.reset();
    }
    read.damage = history->damage;
    // The damage names its entry and the entries the file seems to hold:
    // a cut loses that one and every one after it.
    std::smatch entry;
    static const std::regex kEntry(R"(\(entry (\d+) of (\d+))");
    if (read.damage && std::regex_search(*read.damage, entry, kEntry)) {
      // Both ends count: "entry 2 of 3" loses 3 - 2 + 1 = 2 commands. Damage text without these
      // numbers leaves the count at 0, so the pattern must follow its wording.
      read.commandsLostByCut = std::stoi(entry[2]) - std::stoi(entry[1]) + 1;
    }
  } catch (const FailureError& error) {
    read.failure = FailureLine(error.failure());
  }
  return read;
}

std::string JournalEntries::CutQuestion() const {
  if (!damage) return path + " is not damaged: nothing would be cut.";
  const std::size_t kept = commands.size();
  return *damage + ".\nCut it there? " +
         CountOf(static_cast<std::size_t>(commandsLostByCut), "command", "commands") +
         " can no longer be undone; " +
         (kept == 0 ? "nothing before the damage is left to undo."
                    : CountOf(kept, "command", "commands") + " before it can be undone again.");
}

}  // namespace pluckor
