// A power cut at any sync of import, alpha, apply or undo, on the disk that
// keeps any subset of the writes not yet synced (or the last one torn at a
// sector): the next undo gives back the archive as it was before the
// command, byte for byte, or refuses with the archive and its journal as the
// cut left them. It never claims a state it did not check.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "archive/failure.h"
#include "archive/in_place_write.h"
#include "archive/undo.h"
#include "commands/alpha_command.h"
#include "commands/apply_command.h"
#include "commands/export_command.h"
#include "commands/import_command.h"
#include "commands/pack_command.h"
#include "commands/scan_command.h"
#include "tests/hardening/support.h"
#include "tests/support/archive_of.h"
#include "tests/support/files.h"
#include "tests/support/power_cut.h"

namespace pluckor::hardening {
namespace {

namespace fs = std::filesystem;
using test_support::PowerCut;
using test_support::PowerCutSystemCalls;
using test_support::ReadFile;

const std::string kArchive = "CH.PAC";
const std::string kJournal = "CH.PAC.undo";
constexpr std::int64_t kSector = 512;
// Beyond this many writes pending at a cut, subsets are sampled.
constexpr std::size_t kEverySubsetUpTo = 8;
constexpr int kSampledSubsets = 64;

std::optional<ByteArray> JournalNow() {
  return fs::exists(kJournal) ? std::optional(ReadFile(kJournal)) : std::nullopt;
}

std::vector<int> AllRows(const TextureList& list) {
  std::vector<int> rows(static_cast<std::size_t>(list.RowCount()));
  for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = static_cast<int>(k) + 1;
  return rows;
}

// Which of `count` pending writes each disk keeps: every subset, or for
// many, each one dropped alone, each prefix and a sample.
std::vector<std::vector<bool>> Subsets(std::size_t count) {
  std::vector<std::vector<bool>> subsets;
  if (count <= kEverySubsetUpTo) {
    for (std::uint32_t mask = 0; mask < (1u << count); ++mask) {
      std::vector<bool> kept(count);
      for (std::size_t k = 0; k < count; ++k) kept[k] = (mask >> k) & 1u;
      subsets.push_back(kept);
    }
    return subsets;
  }
  for (std::size_t k = 0; k <= count; ++k) {
    std::vector<bool> prefix(count, false);
    std::fill_n(prefix.begin(), k, true);
    subsets.push_back(prefix);
    if (k < count) {
      std::vector<bool> dropped(count, true);
      dropped[k] = false;
      subsets.push_back(dropped);
    }
  }
  std::mt19937 random(static_cast<std::uint32_t>(count));
  for (int sample = 0; sample < kSampledSubsets; ++sample) {
    std::vector<bool> kept(count);
    for (std::size_t k = 0; k < count; ++k) kept[k] = random() & 1u;
    subsets.push_back(kept);
  }
  return subsets;
}

class PowerCutTest : public InScratchDirectory {
 protected:
  void SetUp() override {
    InScratchDirectory::SetUp();
    WriteSmallArchive(fixture::Layout::kCh);
    original_ = ReadFile(kArchive);
  }

  // Cuts the power at every sync of `command`, which `prepare` sets up
  // each time from the original archive, and undoes on each disk the cut
  // may leave: the undo must give back the original archive.
  void CutEverywhere(const std::function<void()>& prepare, const std::function<void()>& command) {
    int cuts = 0;
    for (int cut = 0;; ++cut) {
      SCOPED_TRACE("power cut at sync " + std::to_string(cut));
      Reset();
      prepare();
      std::optional<PowerCutSystemCalls> calls(std::in_place, std::vector<std::string>{kArchive, kJournal});
      calls->cutAt = cut;
      try {
        command();
      } catch (const PowerCut&) {
        ++cuts;
        const std::vector<PowerCutSystemCalls::Pending> pending = calls->pending();
        std::vector<std::map<std::string, std::optional<ByteArray>>> disks;
        for (const std::vector<bool>& kept : Subsets(pending.size())) disks.push_back(calls->Disk(kept));
        if (!pending.empty() && !pending.back().truncation) {
          const PowerCutSystemCalls::Pending& last = pending.back();
          const auto end = last.offset + static_cast<std::int64_t>(last.bytes.size());
          for (std::int64_t at = (last.offset / kSector + 1) * kSector; at < end; at += kSector) {
            disks.push_back(calls->Disk(std::vector<bool>(pending.size(), true), at - last.offset));
          }
        }
        calls.reset();
        for (std::size_t k = 0; k < disks.size(); ++k) {
          SCOPED_TRACE("disk " + std::to_string(k) + " of " + std::to_string(disks.size()));
          test_support::WriteDisk(disks[k]);
          UndoOnDisk();
          if (HasFatalFailure()) return;
        }
        continue;
      }
      EXPECT_EQ(calls->syncs, cut) << "the command ended without reaching the cut";
      break;
    }
    EXPECT_GT(cuts, 2);
  }

  // One undo on the disk as the cut left it.
  void UndoOnDisk() {
    const ByteArray archive = ReadFile(kArchive);
    const std::optional<ByteArray> journal = JournalNow();
    try {
      RestoreLastCommand(kArchive);
    } catch (const FailureError& error) {
      const std::string said = error.what();
      ASSERT_EQ(ReadFile(kArchive), archive) << said;
      if (said.find("nothing to undo") != std::string::npos) {
        ASSERT_EQ(archive, original_) << said;
      } else {
        ASSERT_EQ(JournalNow(), journal) << said;
      }
      return;
    }
    ASSERT_EQ(ReadFile(kArchive), original_) << "undo said it was done";
  }

  void Reset() {
    test_support::WriteFile(kArchive, original_);
    fs::remove(kJournal);
  }

  void Alpha(const std::string& value) {
    PlainTextureList list;
    ArchiveBytes archive;
    ASSERT_FALSE(ScanArchive(kArchive, list, archive).failed());
    ChangePaletteAlpha(list, AllRows(list), value, archive, messages_);
  }

  ByteArray original_;
  RecordingMessages messages_;
};

TEST_F(PowerCutTest, AlphaAndItsUndo) {
  CutEverywhere([] {}, [&] { Alpha("7f"); });
  CutEverywhere([&] { Alpha("11"); }, [] { RestoreLastCommand(kArchive); });
}

TEST_F(PowerCutTest, ImportInOneBlockAndInMany) {
  PlainTextureList list;
  ArchiveBytes archive;
  ASSERT_FALSE(ScanArchive(kArchive, list, archive).failed());
  ASSERT_FALSE(ExportAll(list, archive, messages_).failed());
  for (int number = 1; number <= list.RowCount(); ++number) {
    const std::string bmp = list.Row(number).text + ".bmp";
    ByteArray file = ReadFile(bmp);
    file.back() ^= 0x5A;
    test_support::WriteFile(bmp, file);
  }
  CutEverywhere([] {}, [&] {
    PlainTextureList scanned;
    ArchiveBytes bytes;
    ASSERT_FALSE(ScanArchive(kArchive, scanned, bytes).failed());
    ImportSelected(scanned, AllRows(scanned), bytes, messages_);
  });
  // A block per row, as a large import writes its batches.
  CutEverywhere([] {}, [&] {
    ArchiveBytes scanned = test_support::ArchiveOf(kArchive);
    std::vector<RecordPatch> patches;
    for (int k = 0; k < 4; ++k) patches.push_back({"0_row" + std::to_string(k), 2048 + 700 * k, ByteArray(600, 0xA0 + k)});
    WriteRecordPatches(scanned, "import", patches, {}, nullptr, 1);
  });
}

TEST_F(PowerCutTest, ApplyOfAPack) {
  test_support::WriteFile("untouched.pac", original_);
  Alpha("33");
  PlainTextureList list;
  ArchiveBytes archive;
  ASSERT_FALSE(ScanArchive(kArchive, list, archive).failed());
  ASSERT_FALSE(CreateTexturePack(list, archive, "untouched.pac", "mod.zip", messages_).failed());
  CutEverywhere([] {}, [&] {
    PlainTextureList scanned;
    ArchiveBytes bytes;
    ASSERT_FALSE(ScanArchive(kArchive, scanned, bytes).failed());
    ApplyTexturePack(scanned, bytes, "mod.zip", messages_);
  });
}

}  // namespace
}  // namespace pluckor::hardening
