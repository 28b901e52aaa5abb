// The copies of a texture in the window: the row's tooltip, Select Copies,
// and Import with Write Back → Every Copy.

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>

#include "tests/fixture/archive_builder.h"
#include "tests/fixture/copies_archives.h"
#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"

namespace pluckor::gui_test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// Each test starts with CH.PAC freshly written and listed in the window. built_ keeps the bytes as
// they were before any command, so a test can tell whether the archive changed and whether an undo
// restored it exactly.
class CopiesTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    built_ = fixture::Build(fixture::CopiesFixture(fixture::Layout::kCh));
    WriteFile("CH.PAC", built_.bytes);
    GetTextures("CH.PAC");
  }
  // Where the list shows the row of `text`, from 1.
  int Shown(const std::string& text) const {
    // A text that isn't listed fails the test without stopping it, and the result is then one past
    // the last row.
    const std::vector<TextureRow> rows = ListedRows();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const TextureRow& row) { return row.text == text; });
    EXPECT_NE(found, rows.end()) << text;
    return static_cast<int>(found - rows.begin()) + 1;
  }
  std::vector<std::string> SelectedTexts() const {
    std::vector<std::string> texts;
    const std::vector<TextureRow> rows = ListedRows();
    for (const QModelIndex& index : List()->selectionModel()->selectedRows()) {
      texts.push_back(rows[static_cast<std::size_t>(index.row())].text);
    }
    // The selection model promises no order for its rows, so the texts are sorted to compare with
    // a fixed list.
    std::sort(texts.begin(), texts.end());
    return texts;
  }
  std::string ToolTipOf(const std::string& text) const {
    QTreeView* list = List();
    // Shown counts from 1 and the model from 0, so row 4 is index 3.
    const QPoint at = list->visualRect(list->model()->index(Shown(text) - 1, 0)).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    // The tooltip is global and may take a moment to hide. Without the wait, the text of a row
    // asked about earlier could pass for this row's answer.
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    QCoreApplication::sendEvent(list->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
  }

  fixture::BuiltArchive built_;
};

TEST_F(CopiesTest, TheTooltipNamesARowsCopiesAndSelectCopiesSelectsThem) {
  EXPECT_THAT(ToolTipOf("0_face"), EndsWith("\nCopy: 9_face (row 4)"));
  EXPECT_THAT(ToolTipOf("9_face"), EndsWith("\nCopy: 0_face (row 1)"));
  EXPECT_THAT(ToolTipOf("9_near"), Not(HasSubstr("Cop")));

  // 9_face brings in its copy 0_face, while 0_checker stays selected and adds no row.
  ClickRow(Shown("9_face"));
  ClickRow(Shown("0_checker"), Qt::ControlModifier);
  ChooseMenu("View", "Select Copies");
  EXPECT_THAT(SelectedTexts(), ElementsAre("0_checker", "0_face", "9_face"));
}

TEST_F(CopiesTest, ImportWithEveryCopyWritesTheFileIntoEachCopyAsOneUndo) {
  ClickRow(Shown("0_face"));
  ChooseMenu("Export", "Selected Textures");
  ByteArray edited = ReadFile("0_face.bmp");
  // XOR with a value other than zero is sure to change the byte, and the file keeps its length.
  edited.back() ^= 0x33;
  WriteFile("0_face.bmp", edited);

  ChooseMenu("Write Back", "Every Copy");
  ChooseMenu("Import");
  EXPECT_THAT(StatusLine(), HasSubstr("1 copy written as well: 9_face"));
  // Both rows are exported again, which replaces the edited 0_face.bmp, so the comparison is
  // between what the archive now holds for each row.
  ClickRow(Shown("9_face"));
  ChooseMenu("Export", "Selected Textures");
  ClickRow(Shown("0_face"));
  ChooseMenu("Export", "Selected Textures");
  EXPECT_EQ(ReadFile("9_face.bmp"), ReadFile("0_face.bmp"));
  EXPECT_NE(ReadFile("CH.PAC"), built_.bytes);

  // One undo has to bring back every byte, which shows that both writes were a single command.
  ChooseMenu("Undo", "Undo Last Command");
  EXPECT_EQ(ReadFile("CH.PAC"), built_.bytes);
}

}  // namespace
}  // namespace pluckor::gui_test
