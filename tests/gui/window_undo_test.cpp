// Undo in the window: no box, no freeze on every row of a large archive, a
// damaged journal cut from the Undo menu after a question that counts what
// it loses, and a status line that never cuts a sentence.

#include <gmock/gmock.h>

#include <QAction>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>

#include "tests/fixture/canned_archives.h"
#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"
#include "ui/status_line.h"
#include "ui/texture_list_model.h"

namespace pluckor::gui_test {
namespace {

// Every row of 30,000 selected, imported and undone: the window answers at
// once, where a selection of one range per row took it minutes to rebuild
// and to paint.
TEST_F(WindowTest, UndoOnEveryRowOfALargeArchiveLeavesTheWindowAnswering) {
  constexpr int kRows = 30000;
  fixture::WriteLargeArchive("CH.PAC", fixture::Layout::kCh, {kRows, 6});
  GetTextures("CH.PAC");
  ASSERT_EQ(List()->model()->rowCount(), kRows);
  QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
  ChooseMenu("Export", "Selected Textures");
  ChooseMenu("Import");
  messages_.texts.clear();

  QElapsedTimer clock;
  clock.start();
  Undo();
  ResizeClientArea(window_->centralWidget()->size() + QSize(40, 30));
  List()->viewport()->repaint();
  EXPECT_LT(clock.elapsed(), 5000) << "the window froze after the undo";
  EXPECT_THAT(StatusLine(), StartsWith("Undone: \"import\" on 30000 rows of CH.PAC"));
  EXPECT_EQ(List()->selectionModel()->selection().size(), 1);
  EXPECT_EQ(List()->selectionModel()->selectedRows().size(), kRows);
  EXPECT_THAT(messages_.texts, IsEmpty());
}

// An undo writes old bytes back into the records, and the list shows the
// same rows as before it: they stay as they are, not read into the list
// again, so the sort, the selection and the current row stand; the
// window then knows the archive as the undo left it. Rows that another
// program changed meanwhile are listed again.
TEST_F(WindowTest, UndoKeepsTheListWhileTheArchiveListsAsItShows) {
  const fixture::BuiltArchive archive = WriteChArchive();
  GetTextures("CH.PAC");
  ClickCaption(kWidth);
  ClickRow(3);
  ClickRow(1, Qt::ControlModifier);
  TypeAlpha("7f");
  ClickChangeAlpha();
  const std::vector<TextureRow> shown = ListedRows();
  const QSignalSpy resets(window_->findChild<TextureListModel*>(), &QAbstractItemModel::modelReset);
  const QSignalSpy layouts(List()->model(), &QAbstractItemModel::layoutChanged);

  Undo();
  EXPECT_EQ(ReadFile("CH.PAC"), archive.bytes);
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(layouts.count(), 0);
  EXPECT_EQ(ListedRows(), shown);
  EXPECT_EQ(List()->header()->sortIndicatorSection(), kWidth);
  EXPECT_EQ(List()->selectionModel()->selectedRows().size(), 2);
  EXPECT_EQ(List()->currentIndex().row(), 0);
  ChooseMenu("Export", "Selected Textures");
  EXPECT_THAT(StatusLine(), Not(HasSubstr("changed on disk")));
  EXPECT_TRUE(std::filesystem::exists(BmpName(kWide)));
  EXPECT_TRUE(std::filesystem::exists(BmpName(kSmall)));
  EXPECT_FALSE(std::filesystem::exists(BmpName(kChecks)));

  // Another program renames a texture in the table, which no undo writes.
  ClickChangeAlpha();
  ByteArray renamed = ReadFile("CH.PAC");
  const std::string name = "checks";
  const auto at = std::search(renamed.begin(), renamed.end(), name.begin(), name.end());
  ASSERT_NE(at, renamed.end());
  ASSERT_EQ(std::search(at + 1, renamed.end(), name.begin(), name.end()), renamed.end()) << "the name twice";
  *at = 'k';
  WriteFile("CH.PAC", renamed);
  Undo();
  EXPECT_THAT(StatusLine(), StartsWith("Undone: \"alpha\" on 2 rows of CH.PAC"));
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(ListedRows()[1].text, "0_khecks");
  EXPECT_EQ(List()->selectionModel()->selectedRows().size(), 2);
}

class DamagedJournalTest : public WindowTest {
 protected:
  // Two alpha changes, the second's entry torn at its end.
  void SetUp() override {
    WindowTest::SetUp();
    archive_ = WriteChArchive();
    GetTextures("CH.PAC");
    for (const int row : {1, 3}) {
      ClickRow(row);
      TypeAlpha("7f");
      ClickChangeAlpha();
    }
    std::filesystem::resize_file("CH.PAC.undo", std::filesystem::file_size("CH.PAC.undo") - 1);
    messages_.texts.clear();
  }

  fixture::BuiltArchive archive_;
};

// The undo's box says how to go on in the window; the cut asks first,
// counting the commands it loses and those it keeps, and then the command
// before the damage can be undone.
TEST_F(DamagedJournalTest, CutDamagedJournalAsksThenLetsTheCommandsBeforeBeUndone) {
  Undo();
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_THAT(messages_.texts[0], HasSubstr("cut the journal there: Undo \u2192 Cut Damaged Journal\u2026"));
  EXPECT_THAT(messages_.texts[0], Not(HasSubstr("pluckor-cli")));

  const auto journalBefore = std::filesystem::file_size("CH.PAC.undo");
  messages_.answer = false;
  ChooseMenu("Undo", "Cut Damaged Journal\u2026");
  EXPECT_EQ(std::filesystem::file_size("CH.PAC.undo"), journalBefore);

  messages_.texts.clear();
  messages_.answer = true;
  ChooseMenu("Undo", "Cut Damaged Journal\u2026");
  ASSERT_EQ(messages_.texts.size(), 2u);
  EXPECT_THAT(messages_.texts[0], StartsWith("CH.PAC.undo is damaged at byte "));
  EXPECT_THAT(messages_.texts[0], HasSubstr("(entry 2 of 2, \"alpha\").\nCut it there? 1 command can no longer be "
                                            "undone; 1 command before it can be undone again."));
  EXPECT_THAT(messages_.texts[1], HasSubstr("cut there; 1 command can no longer be undone."));

  messages_.texts.clear();
  Undo();
  EXPECT_THAT(messages_.texts, IsEmpty());
  EXPECT_THAT(StatusLine(), StartsWith("Undone: \"alpha\" on 1 row of CH.PAC: " + std::string(kWide.rowText)));
}

// View → History (Ctrl+H) lists the journal's commands newest first, and
// Undo to Here takes back every command from the last one to the chosen one,
// in one step that opens no box.
TEST_F(WindowTest, HistoryListsTheCommandsAndUndoesBackToTheChosenOne) {
  const fixture::BuiltArchive archive = WriteChArchive();
  GetTextures("CH.PAC");
  ClickRow(1);
  TypeAlpha("7f");
  ClickChangeAlpha();
  const ByteArray afterFirst = ReadFile("CH.PAC");
  ClickRow(2);
  ClickChangeAlpha();
  ClickRow(3);
  ClickRow(2, Qt::ControlModifier);
  TypeAlpha("20");
  ClickChangeAlpha();
  messages_.texts.clear();

  PressKey(Qt::Key_H, Qt::ControlModifier);
  auto* history = Find<QTreeWidget>("HistoryList");
  ASSERT_TRUE(history->isVisible());
  ASSERT_EQ(history->topLevelItemCount(), 3);
  const struct {
    const char* rows;
    int number;
  } listed[] = {{"2", 3}, {"1", 2}, {"1", 1}};
  for (int at = 0; at < 3; ++at) {
    const QTreeWidgetItem* item = history->topLevelItem(at);
    EXPECT_EQ(item->text(0), "alpha");
    EXPECT_EQ(item->text(1), listed[at].rows);
    EXPECT_EQ(item->text(3), "finished");
    EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), listed[at].number);
  }
  EXPECT_FALSE(Find<QPushButton>("UndoToHere")->isEnabled());

  history->setCurrentItem(history->topLevelItem(1));
  QTest::mouseClick(Find<QPushButton>("UndoToHere"), Qt::LeftButton);
  EXPECT_EQ(ReadFile("CH.PAC"), afterFirst);
  EXPECT_THAT(messages_.texts, IsEmpty());
  EXPECT_THAT(StatusLine(), StartsWith("Undone 2 commands, back to command 2"));
  ASSERT_EQ(history->topLevelItemCount(), 1);
  EXPECT_EQ(history->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 1);

  history->setCurrentItem(history->topLevelItem(0));
  QTest::mouseClick(Find<QPushButton>("UndoToHere"), Qt::LeftButton);
  EXPECT_EQ(ReadFile("CH.PAC"), archive.bytes);
  EXPECT_EQ(history->topLevelItemCount(), 0);
}

// As much of the first line as the width holds in whole sentences, then
// "…"; a first sentence too long for the width is kept whole.
TEST(StatusLineTest, CutsOnlyBetweenSentences) {
  const QFont font;
  const QFontMetrics metrics(font);
  const QString two = "1 row written into CH.PAC; undo journal CH.PAC.undo: 1 command, 186 bytes";
  const struct {
    QString text;
    QString fitsIn;  // the width of this text, plus a little
    QString shown;
  } cases[] = {
      {two, two, two},
      {two, "1 row written into CH.PAC; undo jo", "1 row written into CH.PAC; \u2026"},
      {two, "1 row", "1 row written into CH.PAC; \u2026"},
      {"Undone: \"alpha\"\nCH.PAC.undo removed", "Undone: \"alpha\" and a lot more room", "Undone: \"alpha\" \u2026"},
      {"Watching stopped", "Watching stopped", "Watching stopped"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(StatusLine::Fitted(test.text, metrics, metrics.horizontalAdvance(test.fitsIn) + 2), test.shown)
        << test.fitsIn.toStdString();
  }
}

}  // namespace
}  // namespace pluckor::gui_test
