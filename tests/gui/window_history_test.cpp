// View → History: the journal's commands with their first row before and
// after them, kept true while other programs undo and write; Undo This
// Command takes one command from the middle back alone.

#include <gmock/gmock.h>

#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <optional>

#include "archive/archive_lock.h"
#include "commands/alpha_command.h"
#include "commands/scan_command.h"
#include "commands/undo_command.h"
#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"
#include "texture/texture_record.h"
#include "ui/history_panel.h"
#include "ui/thumbnail_image.h"

namespace pluckor::gui_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

ByteArray RecordOf(const ByteArray& archive, const TextureRow& row) {
  return ByteArray(archive.begin() + row.offset, archive.begin() + row.offset + row.filesize);
}

QImage ThumbnailOf(const ByteArray& archive, const TextureRow& row) {
  return ThumbnailImage(TextureRecord::FromBytes(RecordOf(archive, row), TexturePlacement::Of(row)),
                        HistoryPanel::kThumbnailSide, 4, ThumbnailLook::kAlphaOverCheckerboard);
}

QImage Shown(const QTreeWidgetItem& item, int column) {
  return item.data(column, Qt::DecorationRole).value<QPixmap>().toImage().convertToFormat(QImage::Format_RGB32);
}

// An import and an alpha change in the window, then undos and an alpha
// change by another program (the commands a pluckor-cli runs): History and
// Undo follow the journal on disk, the list says once that the archive
// changed, and each command shows its first row as it found it and left it,
// or as the archive holds it now once that is no longer what it wrote.
TEST_F(WindowTest, HistoryShowsFirstRowsAndFollowsTheJournalAsOtherProgramsChangeIt) {
  const fixture::BuiltArchive archive = WriteChArchive();
  GetTextures("CH.PAC");
  const std::vector<TextureRow> rows = ListedRows();
  ClickRow(2);
  ChooseMenu("Export", "Selected Textures");
  FillBmpPixels(BmpName(kSmall), kSmall.colors, 5);
  ChooseMenu("Import");
  const ByteArray imported = ReadFile("CH.PAC");
  ClickRow(1);
  TypeAlpha("7f");
  ClickChangeAlpha();

  ChooseMenu("View", "History");
  auto* history = Find<QTreeWidget>("HistoryList");
  ASSERT_EQ(history->topLevelItemCount(), 2);
  const QTreeWidgetItem* import = history->topLevelItem(1);
  EXPECT_EQ(import->text(HistoryPanel::kFirstRowColumn), kSmall.rowText);
  EXPECT_EQ(Shown(*import, HistoryPanel::kBeforeColumn), ThumbnailOf(archive.bytes, rows[1]));
  EXPECT_EQ(Shown(*import, HistoryPanel::kAfterColumn), ThumbnailOf(imported, rows[1]));
  EXPECT_NE(ThumbnailOf(archive.bytes, rows[1]), ThumbnailOf(imported, rows[1]));
  EXPECT_EQ(import->text(HistoryPanel::kAfterColumn), "");
  EXPECT_EQ(history->topLevelItem(0)->text(HistoryPanel::kFirstRowColumn), kWide.rowText);

  const auto waitFor = [&](const char* what, const std::function<bool()>& done) {
    EXPECT_TRUE(QTest::qWaitFor(done, 5000)) << what;
  };
  auto* undo = window_->findChild<QAction*>("Undo");
  test_support::RecordingMessages elsewhere;
  ASSERT_FALSE(UndoCommandNumber("CH.PAC", 1).failed());
  waitFor("the import undone", [&] { return history->topLevelItem(1)->text(3) == "undone"; });
  import = history->topLevelItem(1);
  EXPECT_EQ(import->text(HistoryPanel::kAfterColumn), "now");
  EXPECT_EQ(Shown(*import, HistoryPanel::kAfterColumn), ThumbnailOf(archive.bytes, rows[1]));
  EXPECT_THAT(StatusLine(), HasSubstr("CH.PAC changed on disk"));

  ASSERT_FALSE(UndoLastCommand("CH.PAC").failed());
  waitFor("the journal gone", [&] { return history->topLevelItemCount() == 0 && !undo->isEnabled(); });
  EXPECT_EQ(ReadFile("CH.PAC"), archive.bytes);

  PlainTextureList list;
  ArchiveBytes scanned;
  ASSERT_FALSE(ScanArchive("CH.PAC", list, scanned).failed());
  ASSERT_FALSE(ChangePaletteAlpha(list, {3}, "20", scanned, elsewhere).failed());
  waitFor("a new journal", [&] { return history->topLevelItemCount() == 1 && undo->isEnabled(); });
  EXPECT_EQ(history->topLevelItem(0)->text(HistoryPanel::kFirstRowColumn), kChecks.rowText);
}

// The pictures show the palette alpha over the checkerboard, as the
// preview's alpha view does: an alpha change shows, and only a change among
// opaque values looks the same and says so.
TEST_F(WindowTest, HistoryShowsAlphaChangesOverTheCheckerboard) {
  WriteChArchive();
  GetTextures("CH.PAC");
  ClickRow(1);
  for (const char* alpha : {"ff", "80"}) {
    TypeAlpha(alpha);
    ClickChangeAlpha();
  }
  ChooseMenu("View", "History");
  auto* history = Find<QTreeWidget>("HistoryList");
  ASSERT_EQ(history->topLevelItemCount(), 2);

  // Transparent pixels of the fixture became opaque.
  const QTreeWidgetItem* opaque = history->topLevelItem(1);
  const QImage before = Shown(*opaque, HistoryPanel::kBeforeColumn);
  EXPECT_NE(before, Shown(*opaque, HistoryPanel::kAfterColumn));
  EXPECT_EQ(opaque->text(HistoryPanel::kAfterColumn), "");
  const int clear = [] {
    for (int x = 0;; ++x) {
      if (TestAlpha(TestIndex(kWide, x, 0)) == 0) return x;
    }
  }();
  const ColourRef checker = CheckerboardAt(clear, 0);
  EXPECT_EQ(before.pixel(clear, 0), qRgb(checker & 0xFF, (checker >> 8) & 0xFF, checker >> 16));

  // FF and 80 hex are both opaque.
  const QTreeWidgetItem* alike = history->topLevelItem(0);
  EXPECT_EQ(Shown(*alike, HistoryPanel::kBeforeColumn), Shown(*alike, HistoryPanel::kAfterColumn));
  EXPECT_EQ(alike->text(HistoryPanel::kAfterColumn), "looks the same");
}

// With nothing listed, History follows the journal of the archive the box
// names, and says what brings the pictures.
TEST_F(WindowTest, HistoryFollowsTheNamedArchivesJournalBeforeItIsListed) {
  WriteChArchive();
  TypeArchiveName("CH.PAC");
  ChooseMenu("View", "History");
  auto* history = Find<QTreeWidget>("HistoryList");
  ASSERT_EQ(history->topLevelItemCount(), 0);

  PlainTextureList list;
  ArchiveBytes scanned;
  test_support::RecordingMessages elsewhere;
  ASSERT_FALSE(ScanArchive("CH.PAC", list, scanned).failed());
  ASSERT_FALSE(ChangePaletteAlpha(list, {2}, "20", scanned, elsewhere).failed());
  EXPECT_TRUE(QTest::qWaitFor([&] { return history->topLevelItemCount() == 1; }, 5000));
  EXPECT_TRUE(window_->findChild<QAction*>("Undo")->isEnabled());
  EXPECT_EQ(Find<QLabel>("HistoryNote")->text(), "Get Textures lists CH.PAC, and the commands' first rows show");
}

// Another program's command holds the archive's lock while it writes:
// History does not wait for it, says so, and shows the journal once the
// lock is free.
TEST_F(WindowTest, HistoryWaitsForNoOtherCommandThatHoldsTheArchivesLock) {
  const ScopedArchiveLockWait patient(std::chrono::seconds(20));
  WriteChArchive();
  GetTextures("CH.PAC");
  ClickRow(1);
  TypeAlpha("7f");
  ClickChangeAlpha();
  ChooseMenu("View", "History");
  auto* history = Find<QTreeWidget>("HistoryList");
  auto* note = Find<QLabel>("HistoryNote");
  ASSERT_EQ(history->topLevelItemCount(), 1);

  std::optional<LockedArchive> writing(std::in_place, "CH.PAC");
  WriteFile("CH.PAC.undo", ReadFile("CH.PAC.undo"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return note->isVisible(); }, 5000));
  EXPECT_EQ(note->text(), "CH.PAC is being written by another command; History shows it once that has finished");
  EXPECT_EQ(history->topLevelItemCount(), 1);
  writing.reset();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !note->isVisible(); }, 5000));
  EXPECT_EQ(history->topLevelItemCount(), 1);
}

// Three alpha changes, the third on the first one's row: the second goes
// alone, the first is refused for the third.
TEST_F(WindowTest, UndoThisCommandTakesBackOneCommandAndRefusesOneWrittenOverSince) {
  const fixture::BuiltArchive archive = WriteChArchive();
  GetTextures("CH.PAC");
  const std::vector<TextureRow> rows = ListedRows();
  for (const auto& [row, alpha] : {std::pair(1, "7f"), std::pair(2, "20"), std::pair(1, "30")}) {
    ClickRow(row);
    TypeAlpha(alpha);
    ClickChangeAlpha();
  }
  const ByteArray written = ReadFile("CH.PAC");

  PressKey(Qt::Key_H, Qt::ControlModifier);
  auto* history = Find<QTreeWidget>("HistoryList");
  ASSERT_EQ(history->topLevelItemCount(), 3);
  auto* undoThis = Find<QPushButton>("UndoThisCommand");
  EXPECT_FALSE(undoThis->isEnabled());

  history->setCurrentItem(history->topLevelItem(1));  // newest first: command 2
  QTest::mouseClick(undoThis, Qt::LeftButton);
  const ByteArray after = ReadFile("CH.PAC");
  EXPECT_EQ(RecordOf(after, rows[1]), RecordOf(archive.bytes, rows[1]));
  EXPECT_EQ(RecordOf(after, rows[0]), RecordOf(written, rows[0]));
  EXPECT_THAT(StatusLine(), StartsWith("Undone: \"alpha\" on 1 row of CH.PAC: " + rows[1].text));
  ASSERT_EQ(history->topLevelItemCount(), 3);
  EXPECT_EQ(history->topLevelItem(1)->text(3), "undone");

  history->setCurrentItem(history->topLevelItem(2));  // command 1
  QTest::mouseClick(undoThis, Qt::LeftButton);
  EXPECT_EQ(ReadFile("CH.PAC"), after);
  ASSERT_FALSE(messages_.texts.empty());
  EXPECT_THAT(messages_.texts.back(), HasSubstr("command 1 (\"alpha\") cannot be undone alone: command 3 (\"alpha\")"));
}

}  // namespace
}  // namespace pluckor::gui_test
