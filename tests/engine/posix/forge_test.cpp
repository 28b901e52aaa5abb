/*
 * Runs the forge program as a child process, then scans the archives it wrote and compares them
 * with what the fixture builder makes in memory. Forge gives the exit code and ScanIn reads one
 * archive back from the folder the program filled. The last test skips the program and calls the
 * streaming writer directly, scanning its file once without filler and once with it. Paths are
 * relative, so the tests depend on the current folder, which ScanIn changes for a moment and
 * restores.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/test_support.h"
#include "tests/fixture/canned_archives.h"

namespace pluckor {
namespace {

using fixture::Layout;
using test_support::ScratchFolder;

// Goes through the shell, which splits the arguments at spaces and sends both output streams to
// forge.out in the current folder. Gives the exit code, or -1 when the program did not end by
// exiting, for instance on a signal.
int Forge(const std::string& arguments) {
  const std::string command = std::string(PLUCKOR_FORGE) + " " + arguments + " > forge.out 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Scans `folder`/NAME from inside the folder, since the name picks the layout.
test_support::Scanned ScanIn(const std::string& folder, Layout layout) {
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  test_support::Scanned scanned = test_support::Scan(fixture::ArchiveName(layout));
  std::filesystem::current_path(back);
  return scanned;
}

TEST(Forge, SmallAndDemoWriteTheCannedArchives) {
  ScratchFolder folder;
  // Neither level of new/small exists yet, so the forge has to make the parent folder too.
  ASSERT_EQ(Forge("--small new/small"), 0);
  ASSERT_EQ(Forge("--demo demo"), 0);
  for (const Layout layout : fixture::kLayouts) {
    SCOPED_TRACE(fixture::ArchiveName(layout));
    const test_support::Scanned small = ScanIn("new/small", layout);
    EXPECT_FALSE(small.outcome.failed()) << small.outcome.message;
    // The small archive must match byte for byte; the demo archive below is compared by its rows.
    EXPECT_EQ(small.archive.Read(0, small.archive.size()), fixture::Build(fixture::SmallFixture(layout)).bytes);
    const test_support::Scanned demo = ScanIn("demo", layout);
    EXPECT_EQ(demo.list.rows(), fixture::Build(fixture::DemoArchive(layout)).rows);
  }
}

TEST(Forge, LargeSplitsTexturesAndBytesBetweenTheArchives) {
  ScratchFolder folder;
  // An odd count shows where the spare texture goes: 301 splits into 151 for kCh and 150 for the
  // other.
  ASSERT_EQ(Forge("--large big --textures 301 --megabytes 6"), 0);
  std::int64_t recordBytes = 0;
  for (const Layout layout : fixture::kLayouts) {
    SCOPED_TRACE(fixture::ArchiveName(layout));
    const test_support::Scanned scanned = ScanIn("big", layout);
    ASSERT_FALSE(scanned.outcome.failed()) << scanned.outcome.message;
    EXPECT_EQ(scanned.list.RowCount(), layout == Layout::kCh ? 151 : 150);
    for (const TextureRow& row : scanned.list.rows()) recordBytes += row.filesize;
  }
  // The sum runs over the archives together and counts record sizes alone. The target is 6291456
  // bytes, and the result may be off by 5 percent, about 314573 bytes.
  EXPECT_NEAR(static_cast<double>(recordBytes), 6.0 * 1024 * 1024, 0.05 * 6 * 1024 * 1024);
}

// Exit code 2 marks a refused command line: no mode, a mode without its counts, counts without a
// mode, two modes, or filler where it does not belong.
TEST(Forge, RefusesIncompleteCommandLines) {
  ScratchFolder folder;
  for (const char* arguments :
       {"", "--large big", "--textures 3 --megabytes 1", "--demo a --small b", "--demo a --filler-megabytes 1"}) {
    EXPECT_EQ(Forge(arguments), 2) << arguments;
  }
  // The shell's redirection makes forge.out, so this list shows that no refused run left an
  // archive or a folder.
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"forge.out"});
}

// The streamed writer lists what it wrote, like the in-memory builder; the
// filler after the sections lengthens the file and changes no row.
TEST(LargeArchive, StreamedArchiveScansAsReported) {
  for (const Layout layout : fixture::kLayouts) {
    SCOPED_TRACE(fixture::ArchiveName(layout));
    ScratchFolder folder;
    const fixture::StreamedArchive written =
        fixture::WriteLargeArchive(fixture::ArchiveName(layout), layout, {200, 3.0});
    ASSERT_FALSE(written.failingSection);
    const test_support::Scanned scanned = test_support::Scan(fixture::ArchiveName(layout));
    ASSERT_FALSE(scanned.outcome.failed()) << scanned.outcome.message;
    EXPECT_EQ(scanned.archive.size(), written.size);
    EXPECT_EQ(scanned.list.rows(), written.rows);
    const fixture::StreamedArchive padded =
        fixture::WriteLargeArchive(fixture::ArchiveName(layout), layout, {200, 3.0, 1.5});
    const test_support::Scanned rescanned = test_support::Scan(fixture::ArchiveName(layout));
    ASSERT_FALSE(rescanned.outcome.failed()) << rescanned.outcome.message;
    // The third setting, 1.5, is filler in megabytes: 1.5 x 1024 x 1024 is 1536 x 1024 bytes.
    EXPECT_EQ(rescanned.archive.size(), written.size + 1536 * 1024);
    EXPECT_EQ(padded.size, rescanned.archive.size());
    EXPECT_EQ(rescanned.list.rows(), written.rows);
    // Entries look like 32x16, width by colour count. Without enough different ones, the row
    // comparisons above would prove little.
    std::set<std::string> sizes;
    for (const TextureRow& row : written.rows)
      sizes.insert(std::to_string(row.width) + "x" + std::to_string(row.colors));
    EXPECT_GE(sizes.size(), 4u) << "sizes and colour counts should vary";
  }
}

}  // namespace
}  // namespace pluckor
