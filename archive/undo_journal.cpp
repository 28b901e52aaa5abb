/*
 * Stores the bytes that a command overwrites, so that a command cut short can be told from a
 * damaged journal. BlockWriter encodes rows in memory: Clear, then AddRow and SetNewBytesCrc for
 * each row, then Finish. Begin writes an entry's head and first block, AppendBlock a later block,
 * and neither block counts until CountBlock has raised the count in the entry's state. index_
 * follows the file through these steps: size is where the file ends, intactEnd where its counted
 * content ends. Opening also weighs a torn entry against the archive as it is now.
 */
#include "archive/undo_journal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/native_path.h"
#include "archive/regular_file.h"
#include "archive/system_calls.h"

namespace pluckor::journal {
namespace {

// A journal's name entering or leaving its folder has to be durable too.
void SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  if (System().SyncFolder(folder) != 0) FailWithErrno(folder, "cannot make its contents durable");
}

std::int64_t NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// These errors mean that the folder may not be changed, which RemoveIfEmpty accepts; other errors
// are failures.
bool FolderRefuses(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

// Zeros hold the place of the length and row count until Finish knows them. `rowBytes` has to
// cover each row's fields as well as its old bytes, or AddRow may reallocate and leave the
// pointers it returned earlier dangling.
void BlockWriter::Clear(std::int64_t rowBytes) {
  bytes_.reserve(static_cast<std::size_t>(kBlockFixedSize + rowBytes + kCrcSize));
  bytes_.assign(static_cast<std::size_t>(kBlockFixedSize), 0);
  crcAt_.clear();
  oldAt_.clear();
  lengths_.clear();
}

// A row takes 22 bytes besides its text and old bytes: 2 + 8 + 8 + 4. With a text of 5 bytes and
// 100 old bytes it takes 127. The checksum stays 0 until SetNewBytesCrc fills it in.
std::uint8_t* BlockWriter::AddRow(const std::string& text, std::int64_t offset, std::int64_t length) {
  PutLE(bytes_, text.size(), 2);
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  PutLE(bytes_, static_cast<std::uint64_t>(offset), 8);
  PutLE(bytes_, static_cast<std::uint64_t>(length), 8);
  crcAt_.push_back(bytes_.size());
  PutLE(bytes_, 0, 4);
  oldAt_.push_back(bytes_.size());
  lengths_.push_back(length);
  bytes_.resize(bytes_.size() + static_cast<std::size_t>(length));
  return bytes_.data() + oldAt_.back();
}

void BlockWriter::SetNewBytesCrc(std::size_t index, std::uint32_t crc) {
  for (int i = 0; i < 4; ++i) bytes_[crcAt_[index] + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// Built from a stored position rather than a pointer, so it is right even after the buffer has
// moved.
std::span<const std::uint8_t> BlockWriter::OldBytes(std::size_t index) const {
  return {bytes_.data() + oldAt_[index], static_cast<std::size_t>(lengths_[index])};
}

// The length counts the whole block, itself and the closing checksum included. The checksum covers
// everything before it, so it comes last, and every SetNewBytesCrc has to come earlier. Call this
// once per Clear, as a second call would append another checksum.
const ByteArray& BlockWriter::Finish() {
  const std::uint64_t length = bytes_.size() + kCrcSize;
  for (int i = 0; i < 8; ++i) bytes_[i] = static_cast<std::uint8_t>(length >> (8 * i));
  for (int i = 0; i < 4; ++i) bytes_[8 + i] = static_cast<std::uint8_t>(crcAt_.size() >> (8 * i));
  PutLE(bytes_, Crc32(0, bytes_.data(), static_cast<std::int64_t>(bytes_.size())), 4);
  return bytes_;
}

// The members are built in the order the class declares them: the reader needs the open
// descriptor, and the index needs the reader.
UndoJournal::UndoJournal(std::string path, OwnedFile descriptor, const FileIdentity& archiveNow, bool created)
    : descriptor_(std::move(descriptor)),
      reader_(std::move(path), descriptor_.get()),
      index_(reader_.Index()),
      created_(created) {
  WeighTornEntry(archiveNow);
}

void UndoJournal::WeighTornEntry(const FileIdentity& archiveNow) {
  if (!index_.tornEntry || index_.damage) return;
  const TornEntry& torn = *index_.tornEntry;
  std::optional<ArchiveState> expected;
  if (torn.head) {
    expected = torn.head->archive.before;
  } else {
    // Without a whole head, the newest finished entry tells what the archive should look like;
    // unfinished ones are passed over.
    for (auto entry = index_.entries.rbegin(); entry != index_.entries.rend() && !expected; ++entry) {
      if (entry->status.state == EntryState::kFinished) expected = entry->status.after;
    }
  }
  if (expected && *expected == ArchiveState::Of(archiveNow)) return;
  // The torn entry follows the intact ones: after two of them it is entry 3 of 3.
  const int number = static_cast<int>(index_.entries.size()) + 1;
  index_.damage = JournalDamage{
      index_.intactEnd, number, number, torn.head ? torn.head->command : std::string(),
      expected ? "its entry is torn, but the archive has changed since, so a command that the journal lost wrote there"
               : "its entry is torn before its head was whole, and no finished command shows what the archive held"};
}

std::optional<UndoJournal> UndoJournal::OpenIfPresent(const std::string& archivePath, const FileIdentity& archiveNow,
                                                      bool forWriting) {
  const std::string path = JournalPath(archivePath);
  FileStatus status;
  // Only a missing file means no journal. After another error the open below is tried, and reports
  // its own failure.
  if (System().StatusOf(path, false, &status) != 0 && errno == ENOENT) return std::nullopt;
  return UndoJournal(path,
                     file_access::OpenRegularFile(path, {.write = forWriting, .noFollow = true}, "cannot open").file,
                     archiveNow, false);
}

UndoJournal UndoJournal::OpenOrCreate(const std::string& archivePath, const FileIdentity& archiveNow) {
  if (std::optional<UndoJournal> present = OpenIfPresent(archivePath, archiveNow)) {
    // A file shorter than the magic cannot hold an entry, so it is started again.
    if (present->index_.size < kMagicSize) present->WriteMagic();
    return std::move(*present);
  }
  const std::string path = JournalPath(archivePath);
  // Exclusive, so a file that appeared since the check above is not taken over.
  UndoJournal journal(
      path, file_access::OpenRegularFile(path, {.write = true, .create = true, .exclusive = true, .noFollow = true},
                                     "cannot create")
                .file,
      archiveNow, true);
  try {
    journal.WriteMagic();
  } catch (const FailureError&) {
    System().Remove(path);  // best effort: the file holds nothing
    throw;
  }
  return journal;
}

void UndoJournal::WriteMagic() {
  Truncate(0);
  WriteAt(ByteArray(kMagic.begin(), kMagic.end()), 0);
  Sync();
  SyncFolderOf(path());
  // Truncate left intactEnd at 0; without a fresh index, Begin would write its entry over the
  // magic.
  index_ = reader_.Index();
}

std::optional<std::string> UndoJournal::Damage() const {
  if (!index_.damage) return std::nullopt;
  const JournalDamage& damage = *index_.damage;
  std::string where = "entry " + std::to_string(damage.entry) + " of " + std::to_string(damage.entries);
  if (!damage.command.empty()) where += ", \"" + damage.command + "\"";
  return path() + " is damaged at byte " + std::to_string(damage.position) + " (" + where + ")";
}

void UndoJournal::RequireUndamaged(const std::string& outcome) const {
  if (const std::optional<std::string> damage = Damage()) throw FailureError({"", std::nullopt, *damage + ": " + outcome, {}, FailureKind::kJournalDamaged});
}

std::optional<std::string> UndoJournal::DropTornTail() {
  // Both facts are taken before Truncate, which resets them.
  const std::int64_t torn = index_.TornBytes();
  if (torn <= 0 || index_.size < kMagicSize) return std::nullopt;
  const bool entryOfItsOwn = index_.tornEntry.has_value();
  Truncate(index_.intactEnd);
  index_.tornEntry.reset();
  if (!entryOfItsOwn) return std::nullopt;
  return path() + ": dropped its last " + std::to_string(torn) +
         " bytes, the torn end of an entry whose command stopped before it wrote anything";
}

EntryHead& UndoJournal::Begin(const std::string& command, const ArchiveStamp& stamp, std::int64_t plannedRows,
                              const ByteArray& firstBlock) {
  if (command.size() > kLongestText) {
    throw FailureError({path(), std::nullopt, "a command's name is longer than the journal holds (65535 bytes)"});
  }
  const std::int64_t start = index_.intactEnd;
  const std::int64_t began = NowNanoseconds();
  const ByteArray head = EncodeHead(command, stamp, began, plannedRows, start);
  const auto headSize = static_cast<std::int64_t>(head.size());
  try {
    // Two writes rather than a copy of the block, which may be megabytes;
    // until the sync neither counts.
    WriteAt(head, start);
    WriteAt(firstBlock, start + headSize);
    Sync();
  } catch (const FailureError&) {
    // Calls the system directly, because the member Truncate could throw and hide the first error.
    System().Truncate(descriptor_.get(), start);  // best effort: the entry never counted
    throw;
  }
  EntryHead entry;
  entry.start = start;
  // SetStatus overwrites the state in place here, so this has to match the layout that EncodeHead
  // wrote.
  entry.stateAt = start + kTagSize + 1 + StatePadding(start);
  entry.end = start + headSize;
  entry.archive = stamp;
  entry.beganNanoseconds = began;
  entry.plannedRows = plannedRows;
  entry.command = command;
  index_.entries.push_back(std::move(entry));
  // intactEnd stays at `start`. With start 1000, a head of 64 bytes and a block of 500, end is
  // 1064 and size 1564; CountBlock then takes the block as 1064 to 1564 and moves end and
  // intactEnd to 1564.
  index_.size = start + headSize + static_cast<std::int64_t>(firstBlock.size());
  return index_.entries.back();
}

void UndoJournal::AppendBlock(EntryHead& entry, const ByteArray& block) {
  // entry.end moves only in CountBlock, so a second append without it would overwrite this block.
  const std::int64_t at = entry.end;
  WriteAt(block, at);
  Sync();
  index_.size = at + static_cast<std::int64_t>(block.size());
}

void UndoJournal::CountBlock(EntryHead& entry) {
  const std::int64_t start = entry.end;
  const std::int64_t end = index_.size;
  ByteArray fields(static_cast<std::size_t>(kBlockFixedSize));
  file_access::ReadAt(path(), descriptor_.get(), fields.data(), kBlockFixedSize, start);
  // The row count is read back from bytes 8 to 11, where Finish put it.
  entry.blocks.push_back({start, end, static_cast<std::int64_t>(GetLE(fields.data() + 8, 4))});
  entry.end = end;
  EntryStatus status = entry.status;
  status.blocks = static_cast<std::int64_t>(entry.blocks.size());
  SetStatus(entry, status);
  index_.intactEnd = end;
}

void UndoJournal::SetStatus(EntryHead& entry, const EntryStatus& status) {
  WriteAt(EncodeState(status), entry.stateAt);
  Sync();
  // Reached only once the state is on disk, so memory never runs ahead of the file.
  entry.status = status;
}

void UndoJournal::CutLast() {
  Truncate(index_.entries.back().start);
  index_.entries.pop_back();
}

UndoJournal::Dropped UndoJournal::DropLast() {
  CutLast();
  if (!index_.entries.empty()) return Dropped::kEntryCut;
  return RemoveIfEmpty() ? Dropped::kFileRemoved : Dropped::kLeftEmpty;
}

bool UndoJournal::RemoveIfEmpty() {
  if (System().Remove(path()) != 0) {
    if (FolderRefuses(errno)) return false;
    FailWithErrno(path(), "cannot remove it");
  }
  SyncFolderOf(path());
  return true;
}

void UndoJournal::RecordArchive(const FileIdentity& archiveNow) {
  if (index_.entries.empty()) return;
  EntryHead& last = index_.entries.back();
  // An unchanged state returns early and saves a write and a sync.
  if (last.status.state != EntryState::kFinished || last.status.after == ArchiveState::Of(archiveNow)) return;
  EntryStatus status = last.status;
  status.after = ArchiveState::Of(archiveNow);
  SetStatus(last, status);
}

int UndoJournal::CutAtDamage() {
  if (!index_.damage) return 0;
  // Damage at entry 2 of 3 loses entries 2 and 3: 3 - 2 + 1 = 2.
  const int lost = index_.damage->entries - index_.damage->entry + 1;
  Truncate(index_.intactEnd);
  index_.damage.reset();
  return lost;
}

JournalSize UndoJournal::Size() const { return {path(), index_.entries.size(), index_.size}; }

void UndoJournal::Truncate(std::int64_t length) {
  if (System().Truncate(descriptor_.get(), length) != 0) FailWithErrno(path(), "cannot shorten it");
  Sync();
  index_.size = index_.intactEnd = length;
  index_.tornEntry.reset();
}

void UndoJournal::WriteAt(const ByteArray& bytes, std::int64_t at) {
  file_access::WriteAt(path(), descriptor_.get(), bytes.data(), static_cast<std::int64_t>(bytes.size()), at);
}

void UndoJournal::Sync() const {
  if (System().Sync(descriptor_.get()) != 0) FailWithErrno(path(), "cannot make it durable");
}

}  // namespace pluckor::journal
