// The window as it opens, and the messages it shows before anything is read.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gmock/gmock.h>

#include "tests/gui/window_harness.h"

namespace pluckor::gui_test {
namespace {

using ::testing::ElementsAre;

// A separator is an action too and comes out as an empty caption, so the "" entries in the lists
// below check where the separators stand. The result keeps the order of the actions, so comparing
// it with a whole list also catches an entry added, dropped or moved.
QStringList Captions(const QList<QAction*>& actions) {
  QStringList captions;
  for (const QAction* action : actions) captions << Caption(*action);
  return captions;
}

TEST_F(WindowTest, OpensCentredWithItsCaptionAndIcon) {
  EXPECT_EQ(window_->objectName(), "MainWindow");
  EXPECT_EQ(window_->windowTitle(),
            "Tavrik Texture Pluckor v.01 \u2014 " + QDir::toNativeSeparators(QDir::currentPath()));
  // The available geometry leaves out task bars and the like. Only the horizontal centre is
  // compared, with 4 pixels of slack for rounding.
  const QPoint screenCentre = window_->screen()->availableGeometry().center();
  EXPECT_LE(std::abs(window_->geometry().center().x() - screenCentre.x()), 4);
  // A window of fixed size has its own size as its maximum, so a limit above 4000 shows that it
  // can be enlarged.
  EXPECT_GT(window_->maximumWidth(), 4000);
  EXPECT_GT(window_->maximumHeight(), 4000);
  const QList<QSize> iconSizes = window_->windowIcon().availableSizes();
  EXPECT_TRUE(iconSizes.contains(QSize(32, 32)) && iconSizes.contains(QSize(16, 16)));
}

TEST_F(WindowTest, StartsInListModeWithEmptyListAndPlaceholderName) {
  // isHidden() reads the widget's own hidden flag, so the result doesn't depend on whether its
  // parents are on screen yet.
  EXPECT_FALSE(List()->isHidden());
  EXPECT_TRUE(Picture()->isHidden());
  EXPECT_TRUE(List()->hasFocus());
  EXPECT_EQ(List()->model()->rowCount(), 0);
  // The classic widths, widened where a caption would be cut.
  const struct {
    const char* caption;
    int width;
  } columns[] = {{"FileName", 133}, {"Filesize", 67}, {"Offset", 67},  {"Width", 33},
                 {"Length", 33},    {"CLUT Offset", 67}, {"Colors", 33}};
  QHeaderView* header = List()->header();
  // Fatal, because the loop below uses one index for both the table and the header's sections.
  ASSERT_EQ(List()->model()->columnCount(), std::size(columns));
  for (int column = 0; column < static_cast<int>(std::size(columns)); ++column) {
    const QString caption = columns[column].caption;
    EXPECT_EQ(List()->model()->headerData(column, Qt::Horizontal).toString(), caption);
    // Measured in the header's own font, as caption widths differ from one machine to the next.
    const int textWidth = QFontMetrics(header->font()).horizontalAdvance(caption);
    EXPECT_GE(header->sectionSize(column), std::max(columns[column].width, textWidth)) << columns[column].caption;
    // The exact width is required only where the caption leaves more than 10 pixels spare. A
    // caption of 40 pixels in a column of 67 must give 67, since 67 > 50; one of 30 in a column of
    // 33 need only meet the lower bound above, since 33 is not > 40.
    if (columns[column].width > textWidth + 10) {
      EXPECT_EQ(header->sectionSize(column), columns[column].width) << columns[column].caption;
    }
    EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::Interactive) << columns[column].caption;
  }
  EXPECT_EQ(List()->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(List()->editTriggers(), QAbstractItemView::NoEditTriggers);
  // Sorting is on, but the list starts in the archive's order.
  EXPECT_TRUE(List()->isSortingEnabled());
  // Section -1 is no column at all, so no caption carries the sort arrow.
  EXPECT_EQ(header->sortIndicatorSection(), -1);

  auto* combo = Find<QComboBox>("ArchiveName");
  EXPECT_TRUE(combo->isEditable());
  // The placeholder is only text in the editable box, not one of its two items, so it can't be
  // picked from the drop-down again.
  EXPECT_EQ(combo->currentText(), "Select FileName");
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0), "CH.PAC");
  EXPECT_EQ(combo->itemText(1), "CH2.PAC");
  EXPECT_EQ(Find<QLineEdit>("AlphaValue")->text(), "");
  // Two characters hold either end of the range 00-FF.
  EXPECT_EQ(Find<QLineEdit>("AlphaValue")->maxLength(), 2);
  EXPECT_EQ(Count()->text(), "");
  EXPECT_EQ(Find<QLabel>("AlphaRange")->text(), "00-FF");
  EXPECT_EQ(Find<QPushButton>("ChangeAlpha")->text(), "Change Alpha");
  // Opening the window must not raise a message by itself.
  EXPECT_TRUE(messages_.texts.empty());
}

TEST_F(WindowTest, Menus) {
  EXPECT_EQ(Captions(window_->menuBar()->actions()),
            QStringList({"Get Textures", "Export", "Import", "Write Back", "Save To Text", "Format", "View", "Undo",
                         "Folder", "Help", "Quit"}));
  EXPECT_EQ(Captions(Find<QMenu>("FolderMenu")->actions()), QStringList({"Choose Folder\u2026", "Recent"}));
  auto* exportMenu = Find<QMenu>("Export");
  EXPECT_EQ(Captions(exportMenu->actions()), QStringList({"Selected Textures", "All Textures", "Texture Pack\u2026", "",
                                                         "Export To\u2026", "Edit in Editor"}));
  EXPECT_EQ(Find<QAction>("Import")->menu(), nullptr);  // one click imports
  EXPECT_EQ(Captions(Find<QMenu>("WriteBack")->actions()),
            QStringList({"Import From\u2026", "Watch Files", "Every Copy", "Apply Texture Pack\u2026"}));
  // The part after the tab is the shortcut shown beside the entry; it belongs to the action's
  // text, so the comparison includes it.
  EXPECT_EQ(Captions(Find<QMenu>("View")->actions()),
            QStringList({"List\tCtrl+G", "Gallery", "", "Select Copies", "", "Messages", "History"}));
  EXPECT_EQ(Captions(Find<QMenu>("UndoMenu")->actions()),
            QStringList({"Undo Last Command", "Cut Damaged Journal\u2026"}));
  // The platform's standard undo key, not a spelled-out one, so the check holds on each system.
  EXPECT_EQ(Find<QAction>("Undo")->shortcut(), QKeySequence(QKeySequence::Undo));
  // These are object names, which stay apart from the captions compared above. The lookup goes by
  // type as well, so "Export" finds the action here and the menu of the same name further up.
  for (const char* name : {"GetTextures", "Export", "SingleTexture", "AllTextures", "TexturePack", "ExportTo",
                           "EditInEditor", "Import", "ApplyTexturePack", "WatchFiles", "EveryCopy", "SaveToText",
                           "Format", "ViewList", "ViewGallery", "SelectCopies", "ViewMessages", "Undo",
                           "CutDamagedJournal", "Folder", "ImportFrom", "Guide", "About", "Quit"}) {
    EXPECT_NE(window_->findChild<QAction*>(name), nullptr) << name;
  }
}

// Nothing is typed first, so the box still holds "Select FileName". The command must answer with
// exactly one message and leave the window as it opened: count hidden, list showing, picture
// hidden.
TEST_F(WindowTest, GetTexturesRefusesThePlaceholderName) {
  ChooseMenu("Get Textures");
  EXPECT_THAT(messages_.texts, ElementsAre("Please select CH.PAC or CH2.PAC Filename"));
  EXPECT_TRUE(Count()->isHidden());
  EXPECT_FALSE(List()->isHidden());
  EXPECT_TRUE(Picture()->isHidden());
}

}  // namespace
}  // namespace pluckor::gui_test
