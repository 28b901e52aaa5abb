// History → Undo This Command: one command from the middle taken back alone.

#include <gmock/gmock.h>

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"

namespace pluckor::gui_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

ByteArray RecordOf(const ByteArray& archive, const TextureRow& row) {
  return ByteArray(archive.begin() + row.offset, archive.begin() + row.offset + row.filesize);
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
