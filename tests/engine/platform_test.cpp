// Files, folders and locks as each system under the seam gives them: a game
// folder whose name is not ASCII, an archive spelt in small letters, which
// file a name means, the archive's lock, and a file replaced while it is
// open.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_lock.h"
#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/native_path.h"
#include "archive/regular_file.h"
#include "archive/scan.h"
#include "archive/system_calls.h"
#include "commands/alpha_command.h"
#include "commands/export_command.h"
#include "commands/undo_command.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/pictures.h"

namespace pluckor {
namespace {

using fixture::Layout;
using fixture::Pattern;
using ::testing::HasSubstr;
using test_support::ReadFile;
using test_support::RecordingMessages;
using test_support::ScratchFolder;
using test_support::Shown;

const std::string kGame = "J\xC3\xB6rg's Mods \xE6\xB8\xB8\xE6\x88\xB2";  // "Jörg's Mods 游戲"

fixture::BuiltArchive SmallArchive() {
  return fixture::Build(test_support::OneSection(
      Layout::kCh, 0,
      {fixture::Picture(Pattern::kChecker, "face", 8, 8, 16), fixture::Picture(Pattern::kRings, "ring", 8, 8, 256)}));
}

TEST(Platform, AGameFolderOfAnyNameIsListedExportedWrittenAndUndone) {
  ScratchFolder scratch;
  std::filesystem::create_directory(NativePath(kGame));
  const std::string archive = JoinPath(kGame, "ch.pac");
  const fixture::BuiltArchive built = SmallArchive();
  test_support::WriteFile(NativePath(archive), built.bytes);

  // The name on disk, in its letters, even where the system finds "CH.PAC" too.
  const std::string typed = OnDiskName(JoinPath(kGame, "CH.PAC"));
  ASSERT_EQ(typed, archive);
  test_support::Scanned scanned = test_support::Scan(typed);
  ASSERT_FALSE(scanned.outcome.failed()) << scanned.outcome.message;
  ASSERT_EQ(scanned.list.RowCount(), 2);

  RecordingMessages messages;
  ASSERT_FALSE(Shown(messages, ExportSelected(scanned.list, {1, 2}, scanned.archive, messages, ImageFormat::kPng, kGame)).failed());
  EXPECT_THAT(messages.informed.back(), HasSubstr("2 files written into "));
  EXPECT_THAT(messages.informed.back(), HasSubstr(kGame));
  for (const char* name : {"0_face.png", "0_ring.png"}) {
    EXPECT_TRUE(test_support::Exists(NativePath(JoinPath(kGame, name)))) << name;
  }

  const Outcome alpha = Shown(messages, ChangePaletteAlpha(scanned.list, {1, 2}, "7F", scanned.archive, messages));
  ASSERT_FALSE(alpha.failed()) << alpha.message;
  EXPECT_NE(ReadFile(NativePath(archive)), built.bytes);
  EXPECT_TRUE(test_support::Exists(NativePath(archive + ".undo")));

  const Outcome undone = UndoLastCommand(archive);
  ASSERT_FALSE(undone.failed()) << undone.message;
  EXPECT_EQ(ReadFile(NativePath(archive)), built.bytes);
  EXPECT_FALSE(test_support::Exists(NativePath(archive + ".undo")));
}

TEST(Platform, TheNameOnDiskIsTheOneInItsFolder) {
  struct Case {
    std::vector<std::string> onDisk;
    std::string typed;
    std::string found;
  };
  const std::vector<Case> cases = {
      {{"ch.pac"}, "CH.PAC", "ch.pac"},
      {{"CH.PAC"}, "CH.PAC", "CH.PAC"},
      {{"Ch2.Pac"}, "ch2.pac", "Ch2.Pac"},
      {{"ch.pac"}, JoinPath(kGame, "CH.PAC"), JoinPath(kGame, "ch.pac")},
      {{"other.pac"}, "CH.PAC", "CH.PAC"},  // nothing like it: as typed, for the open to name
      // Two that differ in case only: which one is meant, only the user knows.
      {{"ch.pac", "Ch.Pac"}, "CH.PAC", "CH.PAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScratchFolder scratch;
    std::filesystem::create_directory(NativePath(kGame));
    const std::string folder = c.typed.find(kGame) == 0 ? kGame : ".";
    for (const std::string& name : c.onDisk) test_support::WriteFile(NativePath(JoinPath(folder, name)), ByteArray(4, 0));
    // A folder blind to letter case holds such names as one file.
    const auto held = std::distance(std::filesystem::directory_iterator(NativePath(folder)), {});
    if (static_cast<std::size_t>(held) < c.onDisk.size() + (folder == "." ? 1 : 0)) continue;
    EXPECT_EQ(OnDiskName(c.typed), c.found);
  }
}

// A folder of the given names, blind to letter case or not, as its system
// looks names up and lists them.
class FolderOfNames : public SystemCalls {
 public:
  FolderOfNames(std::vector<std::string> names, bool caseBlind) : names_(std::move(names)), caseBlind_(caseBlind) {}

  int StatusOf(const std::string& path, bool, FileStatus* status) override {
    const std::string leaf = Utf8Path(NativePath(path).filename());
    for (const std::string& name : names_) {
      const auto sameLetter = [this](char a, char b) {
        return caseBlind_ ? std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b))
                          : a == b;
      };
      if (!std::equal(name.begin(), name.end(), leaf.begin(), leaf.end(), sameLetter)) continue;
      *status = FileStatus{};
      status->kind = FileKind::kRegular;
      return 0;
    }
    errno = ENOENT;
    return -1;
  }
  int ListFolder(const std::string&, std::vector<FolderEntry>* entries) override {
    ++listings;
    for (const std::string& name : names_) entries->push_back({name, FileKind::kRegular});
    return 0;
  }

  int listings = 0;

 private:
  std::vector<std::string> names_;
  bool caseBlind_;
};

// The same answers from a system that finds "CH.PAC" for "ch.pac", where a
// name that is found may still be spelt otherwise on disk; and a name spelt
// as on disk in a folder that tells cases apart costs no listing of the
// folder, which may hold thousands of exported files.
TEST(Platform, TheNameOnDiskIsFoundInAFolderBlindToLetterCaseAndWithoutAListingWhereItCan) {
  struct Case {
    std::vector<std::string> onDisk;
    bool caseBlind;
    std::string typed;
    std::string found;
    bool listed;
  };
  const std::vector<Case> cases = {
      {{"ch.pac"}, true, "CH.PAC", "ch.pac", true},
      {{"Ch2.Pac"}, true, JoinPath(kGame, "ch2.pac"), JoinPath(kGame, "Ch2.Pac"), true},
      {{"CH.PAC"}, true, "CH.PAC", "CH.PAC", true},
      {{"CH.PAC"}, false, "CH.PAC", "CH.PAC", false},
      {{"CH.PAC"}, false, JoinPath(kGame, "CH.PAC"), JoinPath(kGame, "CH.PAC"), false},
      {{"ch.pac"}, false, "CH.PAC", "ch.pac", true},
      {{"CH.PAC", "ch.pac"}, false, "CH.PAC", "CH.PAC", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + (c.caseBlind ? ", blind to case" : ""));
    FolderOfNames folder(c.onDisk, c.caseBlind);
    const ScopedSystemCalls installed(folder);
    EXPECT_EQ(OnDiskName(c.typed), c.found);
    EXPECT_EQ(folder.listings > 0, c.listed);
  }
}

TEST(Platform, AnIdentityNamesOneFileInOneState) {
  ScratchFolder scratch;
  const std::string name = JoinPath(".", kGame + ".bin");
  test_support::WriteFile(NativePath(name), ByteArray(100, 1));
  test_support::WriteFile(NativePath("other.bin"), ByteArray(100, 1));
  const FileIdentity before = file_access::IdentityOf(name);
  {
    const file_access::RegularFile open = file_access::OpenRegularFile(name, {}, "cannot open");
    EXPECT_EQ(open.identity, before) << "the name and the open file differ";
    EXPECT_EQ(file_access::IdentityOf(name, open.file.get()), before);
  }
  EXPECT_EQ(before.size, 100);
  const FileIdentity other = file_access::IdentityOf("other.bin");
  EXPECT_FALSE(other.device == before.device && other.inode == before.inode) << "two files, one identity";

  // A write of the same size, even one that sets the modification time back,
  // changes the state; a replacement changes the file.
  test_support::OverwriteFile(NativePath(name), 10, ByteArray(5, 2));
  const FileIdentity written = file_access::IdentityOf(name);
  EXPECT_NE(written, before);
  EXPECT_EQ(written.inode, before.inode);
  ASSERT_EQ(file_access::WriteNew(name, ByteArray(100, 3)), file_access::WriteResult::kWritten);
  const FileIdentity replaced = file_access::IdentityOf(name);
  EXPECT_NE(replaced.inode, before.inode);
  EXPECT_EQ(file_access::WriteNew(name, ByteArray(100, 3)), file_access::WriteResult::kUnchanged);
  EXPECT_EQ(file_access::IdentityOf(name), replaced);
}

TEST(Platform, TheLockShutsOutWritersButNotTheProgramsReaders) {
  ScratchFolder scratch;
  std::filesystem::create_directory(NativePath(kGame));
  const std::string archive = JoinPath(kGame, "CH.PAC");
  const fixture::BuiltArchive built = SmallArchive();
  test_support::WriteFile(NativePath(archive), built.bytes);
  const ArchiveBytes listed = ArchiveBytes::Open(archive);

  const LockedArchive writer(archive);
  // The list's own reads go on while a command holds the lock.
  EXPECT_EQ(listed.Read(0, 64), ByteArray(built.bytes.begin(), built.bytes.begin() + 64));
  file_access::WriteAt(archive, writer.file(), ByteArray(3, 9).data(), 3, 40);
  writer.SyncData();
  const ByteArray now = ReadFile(NativePath(archive));
  EXPECT_EQ(ByteArray(now.begin() + 40, now.begin() + 43), ByteArray(3, 9));
  // A second writer, in this program or another, is turned away.
  const file_access::RegularFile second = file_access::OpenRegularFile(archive, {.write = true}, "cannot open");
  EXPECT_EQ(System().TryLock(second.file.get()), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
}

TEST(Platform, TheLockGoesWithTheWriter) {
  ScratchFolder scratch;
  test_support::WriteFile("CH.PAC", SmallArchive().bytes);
  { const LockedArchive first("CH.PAC"); }
  const file_access::RegularFile next = file_access::OpenRegularFile("CH.PAC", {.write = true}, "cannot open");
  EXPECT_EQ(System().TryLock(next.file.get()), 0);
}

// POSIX systems replace a file that another program holds open; Windows may
// refuse to. Either way the file is whole, old or new, and nothing is left
// beside it.
TEST(Platform, AFileOpenForReadingIsReplacedWholeOrNotAtAll) {
  ScratchFolder scratch;
  std::filesystem::create_directory(NativePath(kGame));
  const std::string name = JoinPath(kGame, "0_face.bmp");
  test_support::WriteFile(NativePath(name), ByteArray(50, 1));
  const ArchiveBytes reader = ArchiveBytes::Open(name);

  bool replaced = false;
  try {
    replaced = file_access::WriteNew(name, ByteArray(70, 2)) == file_access::WriteResult::kWritten;
  } catch (const FailureError& error) {
    EXPECT_THAT(error.failure().reason, HasSubstr("the file was left as it was"));
  }
  EXPECT_EQ(ReadFile(NativePath(name)), replaced ? ByteArray(70, 2) : ByteArray(50, 1));
  if (replaced) {
    EXPECT_THROW(reader.RequireUnchanged(), FailureError) << "the replacement went unseen";
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(NativePath(kGame))) {
    names.push_back(Utf8Path(entry.path().filename()));
  }
  EXPECT_EQ(names, std::vector<std::string>{"0_face.bmp"});
}

TEST(Platform, LeftoversAreFoundInAFolderOfAnyName) {
  ScratchFolder scratch;
  std::filesystem::create_directory(NativePath(kGame));
  test_support::WriteFile(NativePath(JoinPath(kGame, "0_face.bmp.tmp-Ab3dE9")), ByteArray(5, 0));
  test_support::WriteFile(NativePath(JoinPath(kGame, "0_face.bmp")), ByteArray(5, 0));
  const std::vector<file_access::LeftoverTemporary> found = file_access::FindLeftoverTemporaries(kGame);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "0_face.bmp.tmp-Ab3dE9");
  EXPECT_EQ(found[0].target, "0_face.bmp");
}

}  // namespace
}  // namespace pluckor
