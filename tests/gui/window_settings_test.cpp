// What the window remembers between runs: closed and opened again, it has
// its size, panels, columns, sort, format, view, export folder, folders and
// archive back; Folder → Recent holds the last eight folders.

#include <gmock/gmock.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <filesystem>

#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"

namespace pluckor::gui_test {
namespace {

using ::testing::ElementsAre;

QStringList Captions(const QMenu& menu) {
  QStringList captions;
  for (const QAction* action : menu.actions()) captions << Caption(*action);
  return captions;
}

class SettingsTest : public WindowTest {
 protected:
  // Closes the window, as a user does, and opens a new one.
  void Reopen() {
    window_->close();
    window_ = std::make_unique<MainWindow>(messages_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
};

TEST_F(SettingsTest, AWindowOpenedAgainIsAsTheLastOneClosed) {
  WriteChArchive();
  std::filesystem::create_directory("exports");
  const QString exports = QDir("exports").absolutePath();
  GetTextures("CH.PAC");
  ResizeClientArea(QSize(720, 480));
  const QSize size = window_->size();
  List()->header()->resizeSection(0, 210);
  ClickCaption(3);
  ClickCaption(3);  // down
  ChooseMenu("Format", "PNG");
  ChooseMenu("View", "Messages");
  AnswerFolderDialog(exports);
  ChooseMenu("Export", "Export To\u2026");
  ChooseMenu("View", "Gallery");

  Reopen();
  EXPECT_EQ(window_->size(), size);
  EXPECT_TRUE(Find<QDockWidget>("MessagesPanel")->isVisible());
  EXPECT_EQ(List()->header()->sectionSize(0), 210);
  EXPECT_EQ(List()->header()->sortIndicatorSection(), 3);
  EXPECT_EQ(List()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_TRUE(Find<QAction>("FormatPng")->isChecked());
  EXPECT_TRUE(Find<QAction>("ViewGallery")->isChecked());
  EXPECT_TRUE(Find<QWidget>("Gallery")->isVisible());
  EXPECT_EQ(Find<QComboBox>("ArchiveName")->currentText(), "CH.PAC");
  // Export writes PNG files into the folder chosen before.
  ChooseMenu("Get Textures");
  ChooseMenu("View", "List\tCtrl+G");
  ClickRow(1);
  ChooseMenu("Export", "Selected Textures");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("exports"), {}), 1);
  EXPECT_EQ(std::filesystem::directory_iterator("exports")->path().extension(), ".png");

  // Opened in another game's folder, Export writes there: the folder chosen
  // for the first game is that one's.
  std::filesystem::create_directory("game B");
  ASSERT_TRUE(QDir::setCurrent("game B"));
  WriteChArchive();
  Reopen();
  ChooseMenu("Get Textures");
  ClickRow(1);
  ChooseMenu("Export", "Selected Textures");
  EXPECT_TRUE(std::filesystem::exists("0_wide.png"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(exports.toStdString()), {}), 1);
}

TEST_F(SettingsTest, RecentHoldsTheLastEightFoldersNewestFirstAndOpensThem) {
  const QString start = QDir::currentPath();
  QStringList folders;
  for (int k = 1; k <= 9; ++k) {
    const QString folder = QDir(start).filePath("game " + QString::number(k));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(window_->SetWorkingFolder(folder));
    folders.prepend(QDir::toNativeSeparators(folder));
  }
  Reopen();
  auto* recent = Find<QMenu>("RecentFolders");
  QStringList expected;
  for (int k = 0; k < 8; ++k) expected << QString::number(k + 1) + " " + folders[k];
  EXPECT_EQ(Captions(*recent), expected);

  // The fifth newest, with an archive, named in the box.
  ASSERT_TRUE(QDir::setCurrent(folders[4]));
  WriteCh2Archive();
  ASSERT_TRUE(QDir::setCurrent(start));
  recent->actions()[4]->trigger();
  EXPECT_EQ(QDir::toNativeSeparators(QDir::currentPath()), folders[4]);
  EXPECT_EQ(Find<QComboBox>("ArchiveName")->currentText(), "CH2.PAC");
  EXPECT_EQ(Caption(*recent->actions()[0]), "1 " + folders[4]);
  EXPECT_EQ(QDir::toNativeSeparators(MainWindow::LastFolder()), folders[0]);  // written at close
  window_->close();
  EXPECT_EQ(QDir::toNativeSeparators(MainWindow::LastFolder()), folders[4]);
}

}  // namespace
}  // namespace pluckor::gui_test
