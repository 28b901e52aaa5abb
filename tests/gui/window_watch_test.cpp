// Edit in Editor and Watch Files: saved files written back into the archive
// as they settle, told in the status bar, the preview and the gallery
// painted again from the archive.

#include <gmock/gmock.h>

#include <QStatusBar>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "commands/save_settler.h"
#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"
#include "ui/gallery_view.h"

namespace pluckor::gui_test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// An editor as most are: it saves through a temporary file renamed over the
// name. This one changes the last byte of the first file it is given (a BMP
// file's last pixel byte) and writes the names it got into editor.log.
constexpr const char* kEditorScript = R"(import os, sys, time
with open("editor.log", "w") as log:
    log.write("\n".join(sys.argv[1:]))
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
data[-1] ^= 0xFF
time.sleep(0.1)
with open(path + ".tmp", "wb") as out:
    out.write(data)
os.rename(path + ".tmp", path)
)";

class WatchTest : public WindowTest {
 protected:
  // Saves settle in a quarter of the user's time, so the waits below are short.
  const ScopedSettleTime settle_{std::chrono::milliseconds(50)};

  void SetUp() override {
    WindowTest::SetUp();
    built_ = WriteChArchive();
    GetTextures("CH.PAC");
    messages_.texts.clear();
  }
  void TearDown() override {
    qunsetenv("PLUCKOR_EDITOR");
    WindowTest::TearDown();
  }

  QString Status() const { return StatusText(); }
  bool WaitForStatus(const QString& part) const {
    return QTest::qWaitFor([&] { return Status().contains(part); }, 5000);
  }
  static std::string BmpOf(const TestTexture& texture) { return std::string(texture.rowText) + ".bmp"; }
  // The colour the last pixel of `texture` shows once its index is flipped.
  static QColor FlippedLastPixel(const TestTexture& texture) {
    return TestColour(texture, TestIndex(texture, texture.width - 1, texture.length - 1) ^ 0xFF);
  }

  fixture::BuiltArchive built_;
};

// The whole loop with the editor's command in PLUCKOR_EDITOR: the missing
// file is written, the existing one kept, both are handed to the editor, and
// its save comes back into the archive, the preview and the gallery; Undo
// takes it back.
TEST_F(WatchTest, EditInEditorOpensTheFilesAndWritesTheSaveBack) {
  // BMP, chosen in this session.
  ChooseMenu("Format", "BMP");
  std::ofstream("editor.py") << kEditorScript;
  qputenv("PLUCKOR_EDITOR", ("/usr/bin/python3 " + fs::absolute("editor.py").string()).c_str());
  // The modder's own work on the second file is kept.
  ClickRow(3);
  ChooseMenu("Export", "Selected Textures");
  std::ofstream(BmpOf(kChecks), std::ios::app) << "work";
  const ByteArray work = ReadFile(BmpOf(kChecks));

  ClickRow(3);
  ClickRow(1, Qt::ControlModifier);
  // The gallery paints its cells before the save, so it must paint the
  // written one again.
  ChooseMenu("View", "Gallery");
  auto* gallery = Find<GalleryView>("Gallery");
  gallery->viewport()->grab();
  gallery->setFocus();
  PressKey(Qt::Key_Return);
  ASSERT_TRUE(Picture()->isVisible());
  messages_.texts.clear();
  Picture()->SetZoom(2);
  ChooseMenu("Export", "Edit in Editor");
  EXPECT_THAT(Status().toStdString(), HasSubstr("Editing 2 files: 1 written, 1 kept as it was"));
  EXPECT_TRUE(Find<QAction>("WatchFiles")->isChecked());

  ASSERT_TRUE(WaitForStatus("0_wide.bmp written into CH.PAC (undo journal: 1 command)")) << Status().toStdString();
  std::ifstream log("editor.log");
  const std::string arguments{std::istreambuf_iterator<char>(log), {}};
  EXPECT_EQ(arguments, fs::absolute(BmpOf(kWide)).string() + "\n" + fs::absolute(BmpOf(kChecks)).string());
  EXPECT_EQ(ReadFile(BmpOf(kChecks)), work);
  // The preview shows the archive's new bytes at the zoom it had.
  EXPECT_EQ(Picture()->zoom(), 2);
  EXPECT_EQ(Picture()->image().pixelColor(kWide.width - 1, kWide.length - 1), FlippedLastPixel(kWide));
  ClickPicture();
  ASSERT_TRUE(gallery->isVisible());
  const QImage cells = gallery->viewport()->grab().toImage();
  const QRect cell = GalleryView::ThumbnailRect(gallery->visualRect(List()->model()->index(0, 0)),
                                                QImage(kWide.width, kWide.length, QImage::Format_RGB32));
  EXPECT_EQ(cells.pixelColor(cell.right(), cell.bottom()), FlippedLastPixel(kWide));
  EXPECT_THAT(messages_.texts, IsEmpty());

  Undo();
  EXPECT_EQ(ReadFile("CH.PAC"), built_.bytes);
}

// An editor that saves without an edit.
constexpr const char* kSaveAsItIsScript = R"(import sys, time
path = sys.argv[1]
data = open(path, "rb").read()
time.sleep(0.1)
open(path, "wb").write(data)
)";

// Unless BMP was chosen in this session, Edit in Editor writes PNG, upright
// and with the palette's alpha; a save that gives the texture it has is not
// written and adds nothing to the journal.
TEST_F(WatchTest, EditInEditorWritesPngAndASaveWithoutAnEditWritesNothing) {
  std::ofstream("editor.py") << kSaveAsItIsScript;
  qputenv("PLUCKOR_EDITOR", ("/usr/bin/python3 " + fs::absolute("editor.py").string()).c_str());
  ClickRow(1);
  ChooseMenu("Export", "Edit in Editor");
  EXPECT_TRUE(fs::exists("0_wide.png"));
  EXPECT_FALSE(fs::exists("0_wide.bmp"));
  ASSERT_TRUE(WaitForStatus("0_wide.png unchanged; nothing written")) << Status().toStdString();
  EXPECT_EQ(ReadFile("CH.PAC"), built_.bytes);
  EXPECT_FALSE(fs::exists("CH.PAC.undo"));
}

// Import → Watch Files on the selected row: a wrong save is refused in the
// status bar, once, without a box, and the next right one is written.
TEST_F(WatchTest, WatchFilesRefusesAWrongSaveAndWritesTheNextRightOne) {
  ClickRow(2);
  ChooseMenu("Export", "Selected Textures");
  const ByteArray exported = ReadFile(BmpOf(kSmall));
  messages_.texts.clear();
  ChooseMenu("Write Back", "Watch Files");
  EXPECT_THAT(Status().toStdString(), HasSubstr("Watching 1 file in "));

  ByteArray cut = exported;
  cut.resize(cut.size() - 5);
  WriteFile(BmpOf(kSmall), cut);
  ASSERT_TRUE(WaitForStatus("0_small.bmp refused: ")) << Status().toStdString();
  EXPECT_TRUE(Status().endsWith("; CH.PAC unchanged")) << Status().toStdString();
  EXPECT_EQ(ReadFile("CH.PAC"), built_.bytes);

  ByteArray edited = exported;
  edited.back() ^= 0xFF;
  WriteFile("0_small.tmp", edited);
  fs::rename("0_small.tmp", BmpOf(kSmall));
  ASSERT_TRUE(WaitForStatus("0_small.bmp written into CH.PAC (undo journal: 1 command)")) << Status().toStdString();
  EXPECT_NE(ReadFile("CH.PAC"), built_.bytes);
  EXPECT_THAT(messages_.texts, IsEmpty());

  // Unchecked, the watch stops.
  ChooseMenu("Write Back", "Watch Files");
  EXPECT_FALSE(Find<QAction>("WatchFiles")->isChecked());
  const ByteArray written = ReadFile("CH.PAC");
  WriteFile(BmpOf(kSmall), exported);
  QTest::qWait(200);
  EXPECT_EQ(ReadFile("CH.PAC"), written);
}

// An editor that only notes the files it was given, one a line, in the log
// named by its first argument.
constexpr const char* kNotingScript = R"(import sys
with open(sys.argv[1], "a") as log:
    log.write("".join(path + "\n" for path in sys.argv[2:]))
)";

// Two game folders whose archives hold a texture of the same name and another
// picture. Each folder keeps its own export folder; where both are pointed at
// one folder, the file left there for one archive is neither opened nor
// watched for the other, so no save of it reaches that one.
TEST_F(WatchTest, EditInEditorNeverTakesAFileLeftForAnotherGamesArchive) {
  const fs::path gameA = fs::current_path(), gameB = gameA / "game B", shared = gameA / "textures";
  fs::create_directories(gameB);
  fs::create_directories(shared);
  const fs::path log = gameA / "editor.log";
  std::ofstream("editor.py") << kNotingScript;
  qputenv("PLUCKOR_EDITOR",
          ("/usr/bin/python3 " + fs::absolute("editor.py").string() + " " + log.string()).c_str());
  // The editor starts on its own: the log is there once it ran.
  const auto opened = [&] {
    if (!QTest::qWaitFor([&] { return fs::exists(log); }, 5000)) return std::string("(no editor ran)");
    std::ifstream in(log);
    const std::string paths{std::istreambuf_iterator<char>(in), {}};
    fs::remove(log);
    return paths;
  };
  const fs::path sharedFile = shared / "0_wide.png";

  AnswerFolderDialog(QString::fromStdString(shared.string()));
  ChooseMenu("Export", "Export To\u2026");
  ClickRow(1);
  ChooseMenu("Export", "Edit in Editor");
  EXPECT_THAT(Status().toStdString(), HasSubstr("Editing 1 file: 1 written, 0 kept as they were"));
  EXPECT_EQ(opened(), sharedFile.string() + "\n");
  const ByteArray leftForA = ReadFile(sharedFile);

  ByteArray archiveB = built_.bytes;
  archiveB[static_cast<std::size_t>(built_.rows[0].offset) + 64] ^= 0xFF;
  ASSERT_TRUE(window_->SetWorkingFolder(QString::fromStdString(gameB.string())));
  WriteFile("CH.PAC", archiveB);
  GetTextures("CH.PAC");
  messages_.texts.clear();
  // Game B's files go into game B's own folder.
  ClickRow(1);
  ChooseMenu("Export", "Edit in Editor");
  EXPECT_THAT(Status().toStdString(), HasSubstr("Editing 1 file: 1 written, 0 kept as they were"));
  EXPECT_EQ(opened(), (gameB / "0_wide.png").string() + "\n");
  EXPECT_EQ(ReadFile(sharedFile), leftForA);

  // Pointed at the folder of game A's files, it says so and opens none.
  AnswerFolderDialog(QString::fromStdString(shared.string()));
  ChooseMenu("Export", "Export To\u2026");
  ChooseMenu("Export", "Edit in Editor");
  EXPECT_EQ(Status().toStdString(),
            "0_wide.png not opened, as it may be another archive's: it neither shows its row of CH.PAC nor was "
            "written for it here; it is left as it is (Import writes it in; move it away to edit the row afresh)");
  EXPECT_EQ(ReadFile(sharedFile), leftForA);
  // Game A's editor saves it: game B's archive does not change.
  ByteArray edited = leftForA;
  edited.push_back(0);  // after IEND: the same picture, another file
  WriteFile(shared / "0_wide.tmp", edited);
  fs::rename(shared / "0_wide.tmp", sharedFile);
  QTest::qWait(300);
  EXPECT_EQ(ReadFile("CH.PAC"), archiveB);
  EXPECT_FALSE(fs::exists("CH.PAC.undo"));
  EXPECT_FALSE(fs::exists(log));

  // Back in game A, its own folder and its own file, saved since.
  ASSERT_TRUE(window_->SetWorkingFolder(QString::fromStdString(gameA.string())));
  GetTextures("CH.PAC");
  messages_.texts.clear();
  ClickRow(1);
  ChooseMenu("Export", "Edit in Editor");
  EXPECT_THAT(Status().toStdString(), HasSubstr("Editing 1 file: 0 written, 1 kept as it was"));
  EXPECT_EQ(opened(), sharedFile.string() + "\n");
  EXPECT_THAT(messages_.texts, IsEmpty());
}

}  // namespace
}  // namespace pluckor::gui_test
