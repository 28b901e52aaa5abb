// The working folder: named in the caption, given at start or picked with
// Folder..., and where every command reads and writes.

#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"
#include "ui/status_line.h"

namespace pluckor::gui_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

QString CaptionFor(const QString& folder) {
  return "Tavrik Texture Pluckor v.01 \u2014 " + QDir::toNativeSeparators(QDir(folder).absolutePath());
}

class FolderTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A listed archive here, and another folder with its own CH.PAC.
    WriteChArchive();
    GetTextures("CH.PAC");
    ASSERT_EQ(List()->model()->rowCount(), 3);
    std::filesystem::create_directory("other");
    other_ = QDir("other").absolutePath();
    messages_.texts.clear();
  }

  void ExpectWorkingIn(const QString& folder) {
    EXPECT_EQ(QDir::currentPath(), folder);
    EXPECT_EQ(window_->windowTitle(), CaptionFor(folder));
    // The rows of the folder before are gone.
    EXPECT_EQ(List()->model()->rowCount(), 0);
    EXPECT_EQ(Count()->text(), "");
    // The commands now work here.
    WriteCh2Archive();
    GetTextures("CH2.PAC");
    EXPECT_EQ(List()->model()->rowCount(), 1);
    ChooseMenu("Save To Text");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder.toStdString()) / "CH2.PAC.txt"));
  }

  QString other_;
};

TEST_F(FolderTest, TheCaptionNamesTheFolderTheWindowStartedIn) {
  EXPECT_EQ(window_->windowTitle(), CaptionFor(QDir::currentPath()));
  // As `pluckor FOLDER` starts: in FOLDER, before the window opens.
  ASSERT_TRUE(QDir::setCurrent(other_));
  MainWindow started(messages_);
  EXPECT_EQ(started.windowTitle(), CaptionFor(other_));
}

TEST_F(FolderTest, SetWorkingFolderMovesEveryCommandThere) {
  ASSERT_TRUE(window_->SetWorkingFolder(other_));
  ExpectWorkingIn(other_);
}

TEST_F(FolderTest, AFolderThatCannotBeEnteredChangesNothing) {
  const QString before = QDir::currentPath();
  EXPECT_FALSE(window_->SetWorkingFolder("no such folder"));
  EXPECT_EQ(QDir::currentPath(), before);
  EXPECT_EQ(List()->model()->rowCount(), 3);
}

TEST_F(FolderTest, FolderPicksAnotherWithTheDialog) {
  AnswerFolderDialog(other_);
  ChooseMenu("Folder", "Choose Folder\u2026");
  ExpectWorkingIn(other_);
  EXPECT_THAT(messages_.texts, ElementsAre("Done!", "List saved to CH2.PAC.txt"));
}

TEST_F(FolderTest, CtrlOOpensTheDialogAndCancelKeepsTheFolder) {
  const QString before = QDir::currentPath();
  AnswerFolderDialog({});
  QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(QDir::currentPath(), before);
  EXPECT_EQ(List()->model()->rowCount(), 3);
  EXPECT_THAT(messages_.texts, IsEmpty());
}

// Export To... picks where Export writes and Import reads, until the window
// closes; the working folder stays where it was.
TEST_F(FolderTest, ExportToPicksTheFolderOfExportAndImport) {
  const std::string before = std::filesystem::current_path().string();
  AnswerFolderDialog(other_);
  ChooseMenu("Export", "Export To\u2026");
  EXPECT_EQ(std::filesystem::current_path().string(), before);
  ClickRow(2);
  ChooseMenu("Export", "Selected Textures");
  const std::filesystem::path exported = std::filesystem::path(other_.toStdString()) / (std::string(kSmall.rowText) + ".bmp");
  EXPECT_TRUE(std::filesystem::exists(exported));
  EXPECT_FALSE(std::filesystem::exists(std::string(kSmall.rowText) + ".bmp"));
  EXPECT_EQ(StatusLine(), "1 file written into " + other_.toStdString());

  // Import reads the file there.
  std::vector<unsigned char> bmp = ReadFile(exported);
  bmp.back() ^= 0xFF;
  WriteFile(exported, bmp);
  const std::vector<unsigned char> archive = ReadFile("CH.PAC");
  ChooseMenu("Import");
  EXPECT_NE(ReadFile("CH.PAC"), archive);

  // A cancelled dialog keeps the folder.
  AnswerFolderDialog({});
  ChooseMenu("Export", "Export To\u2026");
  ChooseMenu("Export", "All Textures");
  for (const TestTexture& texture : kChTextures) {
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(other_.toStdString()) / (std::string(texture.rowText) + ".bmp")))
        << texture.rowText;
  }
}

// A second window on the same archive: both status lines say so.
TEST_F(FolderTest, ASecondWindowOnTheSameArchiveIsToldInBoth) {
  MainWindow second(messages_);
  second.show();
  second.findChild<QComboBox*>("ArchiveName")->setEditText("CH.PAC");
  second.findChild<QAction*>("GetTextures")->trigger();
  const auto statusOf = [](const MainWindow& window) {
    return window.findChild<pluckor::StatusLine*>("StatusLine")->whole();
  };
  EXPECT_EQ(statusOf(second),
            "Another window (process " + QString::number(QCoreApplication::applicationPid()) +
                ") lists CH.PAC too: what it writes shows here as a change on disk");
  EXPECT_TRUE(QTest::qWaitFor([&] { return statusOf(*window_).startsWith("Another window lists CH.PAC too"); }))
      << StatusLine();
  // Another archive is no one else's.
  WriteCh2Archive();
  GetTextures("CH2.PAC");
  EXPECT_THAT(StatusLine(), Not(HasSubstr("Another window")));
}

// The files by which windows find each other go with the window, or with
// the archive it lets go.
TEST_F(FolderTest, WindowsLeaveNothingInTheTemporaryFolder) {
  const TemporaryFolderAt temporary(std::filesystem::current_path() / "tmp");
  WriteCh2Archive();
  GetTextures("CH2.PAC");
  {
    MainWindow second(messages_);
    second.show();
    second.findChild<QComboBox*>("ArchiveName")->setEditText("CH2.PAC");
    second.findChild<QAction*>("GetTextures")->trigger();
  }
  ASSERT_FALSE(temporary.Files().empty());
  GetTextures("CH.PAC");
  window_.reset();
  EXPECT_THAT(temporary.Files(), IsEmpty());
}

}  // namespace
}  // namespace pluckor::gui_test
