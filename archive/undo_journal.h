#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/byte_array.h"
#include "archive/owned_file.h"
#include "archive/journal_format.h"
#include "archive/journal_reader.h"
#include "archive/journal_size.h"

namespace pluckor::journal {

// The undo journal of one archive, open for reading and writing. Its owner
// holds the archive's lock, which guards the journal too. The journal is
// never reached through a symbolic link, and every change to it is made
// durable (fsync) before the call returns.
class UndoJournal {
 public:
  // The journal of the archive at `archivePath`, or nothing when there is
  // none. `archiveNow` is the archive as its lock holder sees it: a torn end
  // that begins an entry of its own counts as wrote-nothing only while the
  // archive is as that entry's head found it (or, where the head itself is
  // torn, as the last finished command left it); otherwise it is damage.
  // `forWriting` false opens it only to be read.
  static std::optional<UndoJournal> OpenIfPresent(const std::string& archivePath, const FileIdentity& archiveNow,
                                                  bool forWriting = true);
  // The same, created empty when there is none.
  static UndoJournal OpenOrCreate(const std::string& archivePath, const FileIdentity& archiveNow);

  // Whether this opening created the file.
  bool created() const { return created_; }

  const std::string& path() const { return reader_.path(); }
  const JournalIndex& index() const { return index_; }
  const JournalReader& reader() const { return reader_; }
  EntryHead& LastEntry() { return index_.entries.back(); }
  // The `k`th entry from 0, to rewrite its state (SetStatus).
  EntryHead& Entry(std::size_t k) { return index_.entries.at(k); }

  // Throws FailureError of kind kJournalDamaged, naming the damage, when the
  // journal is damaged:
  // "CH.PAC.undo is damaged at byte 2245 (entry 2 of 3, "alpha"): `outcome`".
  void RequireUndamaged(const std::string& outcome) const;
  // "CH.PAC.undo is damaged at byte 2245 (entry 2 of 3, "alpha")", or
  // nothing.
  std::optional<std::string> Damage() const;

  // Cuts off the torn end of an append: an entry whose command stopped
  // before it wrote anything, or blocks that the last entry never counted.
  // Returns a line for the user when an entry of its own went.
  std::optional<std::string> DropTornTail();

  // Begins an entry for `command` of `plannedRows` rows on the archive
  // `stamp` with its first block, which `BlockWriter` encoded; the entry
  // counts no block yet.
  EntryHead& Begin(const std::string& command, const ArchiveStamp& stamp, std::int64_t plannedRows,
                   const ByteArray& firstBlock);
  // Appends one more block to the last entry, not yet counted.
  void AppendBlock(EntryHead& entry, const ByteArray& block);
  // Counts the last block appended: from now on its rows may be written.
  void CountBlock(EntryHead& entry);

  void SetStatus(EntryHead& entry, const EntryStatus& status);

  // What dropping the last entry left.
  enum class Dropped { kEntryCut, kFileRemoved, kLeftEmpty };
  // Drops the last entry; the file goes with the last one, or is left with
  // its magic alone where its folder refuses the removal. Failing that,
  // throws FailureError.
  Dropped DropLast();
  // Cuts the last entry, keeping the file even when it holds no more.
  void CutLast();
  // Removes a journal that holds no entry; false (and errno) when the folder
  // refuses.
  bool RemoveIfEmpty();
  // Records in the last entry, when it is a finished command, the archive
  // as the tool has just left it again (after an undo or a command put
  // back), so that a torn entry after it can be weighed against it.
  void RecordArchive(const FileIdentity& archiveNow);
  // Cuts the journal where its damage begins. Returns how many entries went.
  int CutAtDamage();

  // Its name, how many commands it holds and how many bytes.
  JournalSize Size() const;

 private:
  UndoJournal(std::string path, OwnedFile descriptor, const FileIdentity& archiveNow, bool created);
  void WeighTornEntry(const FileIdentity& archiveNow);
  void WriteMagic();
  void Truncate(std::int64_t length);
  void WriteAt(const ByteArray& bytes, std::int64_t at);
  void Sync() const;

  OwnedFile descriptor_;
  JournalReader reader_;
  JournalIndex index_;
  bool created_ = false;
};

// Encodes the rows of one block as they go into the journal: each row's
// fields, then its old bytes, read straight into the block.
class BlockWriter {
 public:
  // Starts a new block, with room for `rowBytes` of rows.
  void Clear(std::int64_t rowBytes);
  // Adds a row and returns where its old bytes go, `length` of them.
  std::uint8_t* AddRow(const std::string& text, std::int64_t offset, std::int64_t length);
  // The new bytes' checksum of the row added `index`th since Clear.
  void SetNewBytesCrc(std::size_t index, std::uint32_t crc);
  // Finishes the block: its length, row count and checksum.
  const ByteArray& Finish();
  std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t rows() const { return crcAt_.size(); }
  // Where the old bytes of the row added `index`th lie in the block.
  std::span<const std::uint8_t> OldBytes(std::size_t index) const;

 private:
  ByteArray bytes_;
  std::vector<std::size_t> crcAt_;
  std::vector<std::size_t> oldAt_;
  std::vector<std::int64_t> lengths_;
};

}  // namespace pluckor::journal
