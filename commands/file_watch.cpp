/*
 * Turns settled saves of watched files into imports. Changes noted for watched names wait in the
 * settler; TakeSettled collects the names that have settled, drops files that are gone or
 * unchanged since last seen, and hands the rest to Take, which compares, imports and words the
 * result. list_ and fileNames_ are a private copy of the listing, replaced together, and each
 * Watched holds a row number into them. Names tie a file to its row, so Rebind must follow each
 * new listing.
 */
#include "commands/file_watch.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "commands/command_rows.h"
#include "commands/command_text.h"
#include "commands/import_command.h"
#include "commands/outcome.h"
#include "texture/bmp_header.h"
#include "texture/file_names.h"
#include "texture/import_file.h"
#include "texture/texture_record.h"

namespace pluckor {
namespace {

// Import speaks only through its facts here; its boxes are not shown.
class QuietMessages : public Messages {
 public:
  void Inform(const std::string&) override {}
  bool ConfirmOkCancel(const std::string&) override { return true; }
};

// "is 20 × 20, but ..." reads "refused: 20 × 20, but ..." after the name.
std::string AfterRefused(const std::string& reason) {
  return reason.starts_with("is ") ? reason.substr(3) : reason;
}

std::string Refusal(const std::string& file, const std::string& reason, const std::string& archive) {
  return file + " refused: " + reason + "; " + archive + " unchanged";
}

}  // namespace

// Every FailureError gives nothing, whatever its reason, so a file whose identity cannot be read
// is treated by callers as one that is not there yet.
std::optional<FileIdentity> IdentityIfPresent(const std::string& name) {
  try {
    return file_access::IdentityOf(name);
  } catch (const FailureError&) {
    return std::nullopt;
  }
}

FileWatch::FileWatch(ImageFormat format, std::string folder, std::chrono::milliseconds quiet)
    : format_(format), folder_(std::move(folder)), quiet_(quiet), settler_(quiet) {}

// Keeps the two parallel: fileNames_[n - 1] is the name of row n of list_, which Add and Rebind
// rely on.
void FileWatch::CopyList(const TextureList& list) {
  list_.Clear();
  list_.Reserve(list.RowCount());
  for (int number = 1; number <= list.RowCount(); ++number) list_.Append(list.Row(number));
  const RowFileNames names(list_, FileExtension(format_));
  fileNames_.clear();
  fileNames_.reserve(static_cast<std::size_t>(list_.RowCount()));
  for (int number = 1; number <= list_.RowCount(); ++number) fileNames_.push_back(names.For(number));
}

void FileWatch::Add(const TextureList& list, const std::vector<int>& numbers) {
  // Rebinding first makes `numbers` index this list's names and moves files added earlier to their
  // rows in it; a number outside 1..RowCount() makes at() below throw.
  Rebind(list);
  for (const int number : numbers) {
    const std::string& name = fileNames_.at(static_cast<std::size_t>(number - 1));
    if (Watched* known = Find(name)) {
      // A file watched already keeps its one entry, and a save of it that is still settling will
      // be passed over, since its identity now counts as seen.
      known->lastSeen = IdentityIfPresent(PathInFolder(folder_, name));
      continue;
    }
    files_.push_back({name, IdentityIfPresent(PathInFolder(folder_, name)), number});
  }
}

void FileWatch::Rebind(const TextureList& list) {
  CopyList(list);
  std::unordered_map<std::string, int> numberOf;
  for (std::size_t row = 0; row < fileNames_.size(); ++row) {
    // emplace keeps the first row of a name, should two rows share one.
    numberOf.emplace(fileNames_[row], static_cast<int>(row) + 1);
  }
  for (Watched& file : files_) {
    const auto found = numberOf.find(file.name);
    // 0 keeps the file watched without a row: Take refuses its saves until a later Rebind finds
    // the name again.
    file.number = found == numberOf.end() ? 0 : found->second;
  }
}

void FileWatch::Clear() {
  files_.clear();
  // A fresh settler drops changes still waiting; format, folder and write-back setting stay.
  settler_ = SaveSettler(quiet_);
  list_.Clear();
  fileNames_.clear();
}

std::vector<std::string> FileWatch::Files() const {
  std::vector<std::string> names;
  names.reserve(files_.size());
  for (const Watched& file : files_) names.push_back(file.name);
  return names;
}

bool FileWatch::Watches(const std::string& name) const {
  return std::any_of(files_.begin(), files_.end(), [&](const Watched& file) { return file.name == name; });
}

FileWatch::Watched* FileWatch::Find(const std::string& name) {
  const auto found = std::find_if(files_.begin(), files_.end(), [&](const Watched& file) { return file.name == name; });
  return found == files_.end() ? nullptr : &*found;
}

void FileWatch::Note(const std::string& name, FileChange change, WatchClock::time_point when) {
  if (Watches(name)) settler_.Note(name, change, when);
}

void FileWatch::NoteAllWritten(WatchClock::time_point when) {
  for (const Watched& file : files_) settler_.Note(file.name, FileChange::kWritten, when);
}

std::vector<WatchEvent> FileWatch::TakeSettled(WatchClock::time_point now, ArchiveBytes& archive,
                                               const Relist& relist) {
  std::vector<WatchEvent> events;
  for (const std::string& name : settler_.TakeSettled(now)) {
    Watched* file = Find(name);
    if (!file) continue;
    // Passed over: a file that is gone (waited for), or one whose change
    // was no save, such as a notification of our own export.
    const std::optional<FileIdentity> identity = IdentityIfPresent(PathInFolder(folder_, name));
    if (!identity || identity == file->lastSeen) continue;
    // Recorded before the import, so a refused file is not tried again until it is saved again,
    // and a save made during the import still differs from it.
    file->lastSeen = identity;
    events.push_back(Take(*file, archive, relist));
  }
  return events;
}

bool FileShowsRecord(const TextureRow& row, const ArchiveBytes& archive, const std::string& file, ImageFormat format) {
  try {
    const TextureRecord record = TextureRecord::Read(archive, row);
    const std::span<const std::uint8_t> old = record.bytes();
    if (old.size() < static_cast<std::size_t>(kRecordHeaderSize)) return false;
    ByteArray body(old.size() - kRecordHeaderSize);
    // The palette is the record's last 4 bytes per colour: 256 colours give the last 1024. A
    // negative count becomes 0, and a palette larger than the record gives an empty span.
    const std::size_t palette = 4 * static_cast<std::size_t>(std::max(row.colors, 0));
    ImportFileInto(TexturePlacement::Of(row), file, format, palette <= old.size() ? old.last(palette) : old.first(0),
                   [&] { return record; }, body);
    return std::equal(body.begin(), body.end(), old.begin() + kRecordHeaderSize);
  } catch (const FailureError&) {
    return false;  // the import says what is wrong
  }
}

WatchEvent FileWatch::Take(Watched& file, ArchiveBytes& archive, const Relist& relist) {
  WatchEvent event{file.name, {}, false, {}, {}};
  try {
    archive.RequireUnchanged();
  } catch (const FailureError&) {
    std::string failure;
    const TextureList* listed = relist ? relist(failure) : nullptr;
    if (!listed) {
      if (failure.empty()) failure = FailureLine(ChangedOnDisk(archive.name).failure());
      event.line = Refusal(file.name, failure, archive.name);
      return event;
    }
    const std::string name = file.name;
    Rebind(*listed);
    // Rebind changes numbers but leaves the entries of files_ in place, so Find succeeds. The
    // empty relist ends the recursion: if the archive has changed yet again, the second call
    // refuses the file instead of listing once more.
    return Take(*Find(name), archive, {});
  }
  if (file.number == 0) {
    event.line = Refusal(file.name, "no row of " + archive.name + " has this file any more", archive.name);
    return event;
  }

  event.row = list_.Row(file.number).text;
  // A save that gives the texture it has, as one with no edit does, is not
  // written: it would only add a command to the journal.
  if (FileShowsRecord(list_.Row(file.number), archive, PathInFolder(folder_, file.name), format_)) {
    event.line = file.name + " unchanged; nothing written";
    return event;
  }
  QuietMessages quiet;
  ImportFacts facts;
  const Outcome outcome = ImportSelected(list_, {file.number}, archive, quiet, format_, folder_, &facts, writeBack_);
  if (!outcome.failed()) {
    event.written = true;
    event.notices = facts.written.notices;
    const std::string copies =
        writeBack_ == WriteBack::kEveryCopy ? " and " + CountOf(facts.copiesWritten.size(), "copy", "copies") : "";
    event.line = file.name + " written into " + archive.name + copies + " (undo journal: " +
                 CountOf(facts.written.journal.commands, "command", "commands") + ")";
    return event;
  }
  std::string reason;
  // Picture refusals come without the file's name, which Refusal puts in front; the outcome's
  // failures are used only when there are none of these.
  for (const auto& [refusedName, why] : facts.refusedFiles) reason += (reason.empty() ? "" : "; ") + AfterRefused(why);
  if (reason.empty()) {
    for (const Failure& failure : outcome.failures) reason += (reason.empty() ? "" : "; ") + FailureLine(failure);
  }
  event.line = Refusal(file.name, reason, archive.name);
  return event;
}

}  // namespace pluckor
