#include "archive/undo_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "archive/archive_lock.h"
#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/regular_file.h"

namespace pluckor::journal {
namespace {

// A journal's name entering or leaving its folder has to be durable too.
void SyncFolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  const std::string folder = parent.empty() ? "." : parent.string();
  FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (descriptor.get() < 0 || ::fsync(descriptor.get()) != 0) FailWithErrno(folder, "cannot make its contents durable");
}

// Collects an entry in memory and writes it out in large pieces, taking the
// checksum of what follows the state block on the way.
class EntrySink {
 public:
  EntrySink(const std::string& path, int fd, std::int64_t at) : path_(path), fd_(fd), at_(at) {}

  void Number(std::uint64_t value, int width) {
    const std::size_t from = buffer_.size();
    PutLE(buffer_, value, width);
    Taken(from);
  }
  void Bytes(const std::string& text) {
    const std::size_t from = buffer_.size();
    buffer_.insert(buffer_.end(), text.begin(), text.end());
    Taken(from);
  }
  void StartChecksum() { checksumFrom_ = buffer_.size(); }
  // Copies `length` bytes of the archive at `offset` into the entry.
  void ArchiveBytes(const LockedArchive& archive, std::int64_t offset, std::int64_t length) {
    while (length > 0) {
      const std::int64_t step = std::min(length, kFlushAt);
      const std::size_t from = buffer_.size();
      buffer_.resize(from + static_cast<std::size_t>(step));
      file_access::ReadAt(archive.path(), archive.fd(), buffer_.data() + from, step, offset);
      Taken(from);
      offset += step;
      length -= step;
    }
  }
  void Raw(const ByteArray& bytes) { buffer_.insert(buffer_.end(), bytes.begin(), bytes.end()); }
  std::uint32_t crc() const { return crc_; }
  std::int64_t Finish() {
    Flush();
    return at_;
  }

 private:
  static constexpr std::int64_t kFlushAt = std::int64_t{1} << 20;

  void Taken(std::size_t from) {
    if (checksumFrom_ && from >= *checksumFrom_) {
      crc_ = Crc32(crc_, buffer_.data() + from, static_cast<std::int64_t>(buffer_.size() - from));
    }
    if (static_cast<std::int64_t>(buffer_.size()) >= kFlushAt) Flush();
  }
  void Flush() {
    file_access::WriteAt(path_, fd_, buffer_.data(), static_cast<std::int64_t>(buffer_.size()), at_);
    at_ += static_cast<std::int64_t>(buffer_.size());
    buffer_.clear();
    if (checksumFrom_) checksumFrom_ = 0;
  }

  const std::string& path_;
  int fd_;
  std::int64_t at_;
  ByteArray buffer_;
  std::optional<std::size_t> checksumFrom_;
  std::uint32_t crc_ = 0;
};

}  // namespace

UndoJournal::UndoJournal(std::string path, FileDescriptor descriptor)
    : descriptor_(std::move(descriptor)), reader_(std::move(path), descriptor_.get()), index_(reader_.Index()) {}

std::optional<UndoJournal> UndoJournal::OpenIfPresent(const std::string& archivePath) {
  const std::string path = JournalPath(archivePath);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return std::nullopt;
  return UndoJournal(path, file_access::OpenRegularFile(path, O_RDWR | O_NOFOLLOW, "cannot open").descriptor);
}

UndoJournal UndoJournal::OpenOrCreate(const std::string& archivePath) {
  const std::string path = JournalPath(archivePath);
  UndoJournal journal(
      path, file_access::OpenRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, "cannot create").descriptor);
  if (journal.index_.intactEnd == 0) {
    journal.Truncate(0);
    file_access::WriteAt(path, journal.descriptor_.get(), kMagic.data(), kMagicSize, 0);
    journal.Sync();
    SyncFolderOf(path);
    journal.index_ = journal.reader_.Index();
  }
  return journal;
}

std::optional<std::string> UndoJournal::DropTornTail() {
  const std::int64_t torn = index_.size - index_.intactEnd;
  if (torn <= 0 || index_.intactEnd == 0) return std::nullopt;
  Truncate(index_.intactEnd);
  return path() + ": dropped its last " + std::to_string(torn) +
         " bytes, the torn end of an entry whose command stopped before it wrote anything";
}

EntryHead UndoJournal::Append(const std::string& command, const std::vector<PlannedRow>& rows,
                              const LockedArchive& archive) {
  DropTornTail();
  constexpr std::size_t kLongestText = 0xFFFF;
  const auto tooLong = [&](const PlannedRow& row) { return row.text.size() > kLongestText; };
  if (command.size() > kLongestText || std::any_of(rows.begin(), rows.end(), tooLong)) {
    throw FailureError({path(), std::nullopt, "a row's name is longer than the journal holds (65535 bytes)"});
  }
  std::int64_t bodyLength = 2 + static_cast<std::int64_t>(command.size()) + 4;
  for (const PlannedRow& row : rows) bodyLength += kRowFixedSize + static_cast<std::int64_t>(row.text.size()) + row.length;

  const std::int64_t start = index_.intactEnd;
  try {
    EntrySink sink(path(), descriptor_.get(), start);
    sink.Raw(ByteArray(kEntryTag.begin(), kEntryTag.end()));
    sink.Raw(EncodeState(EntryState::kWriting, 0));
    sink.StartChecksum();
    sink.Number(static_cast<std::uint64_t>(bodyLength), 8);
    sink.Number(command.size(), 2);
    sink.Bytes(command);
    sink.Number(rows.size(), 4);
    for (const PlannedRow& row : rows) {
      sink.Number(row.text.size(), 2);
      sink.Bytes(row.text);
      sink.Number(static_cast<std::uint64_t>(row.offset), 8);
      sink.Number(static_cast<std::uint64_t>(row.length), 8);
      sink.Number(row.newBytesCrc, 4);
      sink.ArchiveBytes(archive, row.offset, row.length);
    }
    ByteArray crc;
    PutLE(crc, sink.crc(), 4);
    sink.Raw(crc);
    const std::int64_t end = sink.Finish();
    Sync();
    const EntryHead head{start, end, EntryState::kWriting, 0};
    index_.entries.push_back(head);
    index_.intactEnd = index_.size = end;
    return head;
  } catch (const FailureError&) {
    ::ftruncate(descriptor_.get(), start);  // best effort: the entry never counted
    throw;
  }
}

void UndoJournal::SetState(EntryHead& head, EntryState state, std::int64_t rowsWritten) {
  const ByteArray block = EncodeState(state, rowsWritten);
  file_access::WriteAt(path(), descriptor_.get(), block.data(), kStateSize, head.start + kStateAt);
  Sync();
  head.state = state;
  head.rowsWritten = rowsWritten;
  for (EntryHead& entry : index_.entries) {
    if (entry.start == head.start) entry = head;
  }
}

void UndoJournal::DropLast() {
  Truncate(index_.entries.back().start);
  index_.entries.pop_back();
  if (!index_.entries.empty()) return;
  if (::unlink(path().c_str()) != 0) FailWithErrno(path(), "cannot remove it");
  SyncFolderOf(path());
}

std::string UndoJournal::Summary() const {
  const std::size_t count = index_.entries.size();
  std::string size = std::to_string(index_.size) + " bytes";
  constexpr std::int64_t kKiB = 1024;
  if (index_.size >= 10 * kKiB) {
    const bool mebibytes = index_.size >= 10 * kKiB * kKiB;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(index_.size) / (mebibytes ? kKiB * kKiB : kKiB),
                  mebibytes ? "MiB" : "KiB");
    size = text;
  }
  return "undo journal " + path() + ": " + std::to_string(count) + (count == 1 ? " command, " : " commands, ") + size;
}

void UndoJournal::Truncate(std::int64_t length) {
  if (::ftruncate(descriptor_.get(), length) != 0) FailWithErrno(path(), "cannot shorten it");
  Sync();
  index_.size = index_.intactEnd = length;
}

void UndoJournal::Sync() const {
  if (::fsync(descriptor_.get()) != 0) FailWithErrno(path(), "cannot make it durable");
}

}  // namespace pluckor::journal
