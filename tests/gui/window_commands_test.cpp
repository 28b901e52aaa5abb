// The commands behind the menus and the Change Alpha button, as the window
// runs them on a listed archive.

#include <gmock/gmock.h>

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTreeView>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/fixture/canned_archives.h"
#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"
#include "ui/message_boxes.h"
#include "ui/messages_panel.h"

namespace pluckor::gui_test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Rows are counted from 1 as in the list, so rows 2 and 3 are kSmall and kChecks. The test takes
// both out as BMP files, alters them, writes them back and lists the archive again before it looks
// at the pictures, so what the preview shows has been through the archive.
TEST_F(WindowTest, RoundTripThroughTheMenus) {
  WriteChArchive();
  GetTextures("CH.PAC");
  ClickRow(2);
  // Ctrl adds row 3 to the selection and leaves row 2 in it. Row 1 is not selected, which is why
  // the file of kWide must be missing below.
  ClickRow(3, Qt::ControlModifier);
  ChooseMenu("Export", "Selected Textures");
  EXPECT_TRUE(std::filesystem::exists(BmpName(kSmall)));
  EXPECT_TRUE(std::filesystem::exists(BmpName(kChecks)));
  EXPECT_FALSE(std::filesystem::exists(BmpName(kWide)));

  // Edited elsewhere: one colour all over, and two alternating colours.
  FillBmpPixels(BmpName(kSmall), kSmall.colors, 5);
  // A byte of a 16-colour BMP holds two pixels, the left one in the high half. 0x12 therefore
  // gives palette entry 1 in even columns and entry 2 in odd ones, as the check of the picture at
  // the end expects.
  FillBmpPixels(BmpName(kChecks), kChecks.colors, 0x12);
  ChooseMenu("Import");
  EXPECT_THAT(StatusLine(), StartsWith("2 rows written into CH.PAC; undo journal CH.PAC.undo: "));
  ChooseMenu("Get Textures");
  // One message per menu command, in order: the first listing, the export, the import and the
  // second listing. The texts are not cleared in between, so an extra box anywhere would fail
  // here.
  EXPECT_THAT(messages_.texts,
              ElementsAre("Done!", "Textures extracted!", "Files Imported Successfully!", "Done!"));

  // The FF of the untouched pixels cannot be mistaken for the edit: with one index everywhere, a
  // single pixel left from before the import fails the comparison.
  DoubleClickRow(2);
  EXPECT_TRUE(ShowsTexture(Picture()->image(), kSmall, [](int, int) { return 5; }));
  ClickPicture();
  DoubleClickRow(3);
  EXPECT_TRUE(ShowsTexture(Picture()->image(), kChecks, [](int x, int) { return x % 2 == 0 ? 1 : 2; }));
}

// The selection and the edited file are both ready before the preview opens, so preview mode is
// the one thing that can hold the import back. The second half proves it by running the same
// import from the list.
TEST_F(WindowTest, ImportInPreviewModeSaysToReturnToTheListAndWritesNothing) {
  const fixture::BuiltArchive archive = WriteChArchive();
  GetTextures("CH.PAC");
  ClickRow(2);
  ChooseMenu("Export", "Selected Textures");
  FillBmpPixels(BmpName(kSmall), kSmall.colors, 5);
  DoubleClickRow(2);
  // Drops the messages of the listing and the export, so that the next check sees what the import
  // says and nothing else.
  messages_.texts.clear();

  ChooseMenu("Import");
  EXPECT_THAT(messages_.texts, ElementsAre(HasSubstr("click the picture to return to the list")));
  EXPECT_EQ(ReadFile("CH.PAC"), archive.bytes);

  // Back in list mode the same import writes.
  messages_.texts.clear();
  // The click leaves the preview with row 2 still selected, and the import that follows writes
  // exactly that one row.
  ClickPicture();
  ChooseMenu("Import");
  EXPECT_THAT(messages_.texts, ElementsAre("Files Imported Successfully!"));
  EXPECT_THAT(StatusLine(), StartsWith("1 row written into CH.PAC"));
  EXPECT_NE(ReadFile("CH.PAC"), archive.bytes);
}

// Both commands get all they need, exported files and a valid alpha value, while the name box
// holds another archive than the list does. The differing name is then the reason left for
// refusing.
TEST_F(WindowTest, ImportAndAlphaRefuseAnArchiveOtherThanTheListed) {
  const fixture::BuiltArchive ch = WriteChArchive();
  const fixture::BuiltArchive ch2 = WriteCh2Archive();
  GetTextures("CH.PAC");
  ClickRow(1);
  // Shift extends the selection from row 1 to row 3, so the three textures are all exported and a
  // later import would find its files.
  ClickRow(3, Qt::ShiftModifier);
  ChooseMenu("Export", "Selected Textures");
  TypeArchiveName("CH2.PAC");
  TypeAlpha("7F");

  const struct {
    const char* command;
    std::function<void()> run;
  } commands[] = {{"Import", [this] { ChooseMenu("Import"); }},
                  {"Change Alpha", [this] { ClickChangeAlpha(); }}};
  for (const auto& command : commands) {
    messages_.texts.clear();
    command.run();
    // One message that names both archives, the listed one and the typed one. Neither file may
    // change, whichever of the two the command would have taken.
    EXPECT_THAT(messages_.texts, ElementsAre(AllOf(HasSubstr("\"CH.PAC\""), HasSubstr("\"CH2.PAC\""))))
        << command.command;
    EXPECT_EQ(ReadFile("CH.PAC"), ch.bytes) << command.command;
    EXPECT_EQ(ReadFile("CH2.PAC"), ch2.bytes) << command.command;
  }
}

// Another program cuts or replaces the archive after Get Textures: the
// status bar says so, and the next command that reads or writes a record
// lists the archive again, keeping the selected row, instead of running on
// the old list; chosen again, it runs on the archive as it is now.
TEST_F(WindowTest, TheNextCommandOnAnArchiveChangedOnDiskListsItAgain) {
  // Every change is paired with every command below, 3 x 5 = 15 rounds, and each round starts from
  // a newly written archive.
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"cut short",
       [] { std::filesystem::resize_file("CH.PAC", std::filesystem::file_size("CH.PAC") - 100); }},
      {"replaced by a copy",
       [] {
         // The rename puts another file with the same bytes and length under the old name, so
         // comparing sizes or contents would not show this change.
         std::filesystem::copy_file("CH.PAC", "CH.PAC.new");
         std::filesystem::rename("CH.PAC.new", "CH.PAC");
       }},
      // As `touch -r` sets the times back after a same-size rewrite: only
      // the change time shows it.
      {"rewritten in place with its times set back",
       [] {
         const std::filesystem::file_time_type modified = std::filesystem::last_write_time("CH.PAC");
         // Lets some time pass since the archive was written and listed, so that the change time
         // of the rewrite differs from the one the listing saw even where the clock of the file
         // system is coarse.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         {
           std::fstream file("CH.PAC", std::ios::binary | std::ios::in | std::ios::out);
           file.seekp(3000);
           file.write("rewritten", 9);
         }
         // This must come after the block above has closed the stream. The buffered bytes reach
         // the file at the latest on closing, and a write after this line would move the
         // modification time again.
         std::filesystem::last_write_time("CH.PAC", modified);
       }},
  };
  const struct {
    const char* command;
    std::function<void()> run;
  } commands[] = {{"Preview", [this] { DoubleClickRow(3); }},
                  {"Export", [this] { ChooseMenu("Export", "Selected Textures"); }},
                  {"Import", [this] { ChooseMenu("Import"); }},
                  {"Change Alpha", [this] { ClickChangeAlpha(); }},
                  {"Drag Out", [this] {
                     // A drag begun on the outdated list still returns a data object, but one
                     // without formats, and no file is left in the temporary folder.
                     const TemporaryFolderAt temporary(std::filesystem::current_path() / "tmp");
                     const std::unique_ptr<QMimeData> data = DragSelectedRows();
                     ASSERT_NE(data, nullptr);
                     EXPECT_THAT(data->formats(), IsEmpty());
                     EXPECT_THAT(temporary.Files(), IsEmpty());
                   }}};
  // Typed once for all rounds. Change Alpha needs a valid value here, or it could refuse for that
  // reason instead of listing the archive again.
  TypeAlpha("7f");
  for (const auto& change : changes) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(change.what) + ", " + command.command);
      // Clears away a journal left by an earlier round or test step, so that one found at the end
      // of the round can only come from this round's command. Removing a file that does not exist
      // is no error.
      std::filesystem::remove("CH.PAC.undo");
      WriteChArchive();
      GetTextures("CH.PAC");
      ClickRow(3);
      // Gives Import a file to read and Export a file it could overwrite. The copy made below
      // shows afterwards whether the command touched it.
      ChooseMenu("Export", "Selected Textures");
      // copy_file without options fails when its target exists, so the copy of the round before
      // has to go first.
      std::filesystem::remove(BmpName(kChecks) + ".kept");
      std::filesystem::copy_file(BmpName(kChecks), BmpName(kChecks) + ".kept");
      change.change();
      // Read after the change, because the command must leave the changed archive alone; the bytes
      // the generator returned no longer apply.
      const std::vector<unsigned char> changed = ReadFile("CH.PAC");
      // The window learns of the change through its event loop, so the test has to keep events
      // running until the status line reports it. Running the command earlier would test a window
      // that has not heard yet.
      ASSERT_TRUE(QTest::qWaitFor([this] { return StatusText().contains("changed on disk"); }));
      messages_.texts.clear();
      command.run();
      EXPECT_THAT(StatusText().toStdString(),
                  HasSubstr("CH.PAC changed on disk, so it was listed again"));
      EXPECT_FALSE(Picture()->isVisible());
      // Import and Change Alpha must not write on the strength of the old list, and Export must
      // not replace the BMP file with pixels read through it.
      EXPECT_EQ(ReadFile("CH.PAC"), changed);
      EXPECT_EQ(ReadFile(BmpName(kChecks)), ReadFile(BmpName(kChecks) + ".kept"));
      EXPECT_FALSE(std::filesystem::exists("CH.PAC.undo"));
      // The model counts rows from 0, so its row 2 is list row 3, the one clicked before the
      // change.
      EXPECT_TRUE(List()->selectionModel()->isRowSelected(2, {})) << "the selection by name is lost";
    }
  }
  // Get Textures keeps the selection of the changed archive too.
  ClickRow(2);
  // The same replacement as above, but this time the user picks Get Textures instead of running a
  // command on the outdated list.
  std::filesystem::copy_file("CH.PAC", "CH.PAC.new");
  std::filesystem::rename("CH.PAC.new", "CH.PAC");
  ASSERT_TRUE(QTest::qWaitFor([this] { return StatusText().contains("changed on disk"); }));
  GetTextures("CH.PAC");
  // Model row 1 is list row 2, clicked last. Row 3, which the rounds above had selected, must not
  // come back with it.
  EXPECT_TRUE(List()->selectionModel()->isRowSelected(1, {}));
  EXPECT_FALSE(List()->selectionModel()->isRowSelected(2, {}));
  messages_.texts.clear();
  // The list is current again, so the preview opens at once and without a message.
  DoubleClickRow(1);
  EXPECT_THAT(messages_.texts, IsEmpty());
  EXPECT_TRUE(Picture()->isVisible());
}

// The listed CH.PAC with the alpha byte of every palette entry of a row set.
std::vector<unsigned char> WithAlpha(std::vector<unsigned char> bytes, const TextureRow& row, unsigned char alpha) {
  // The palette is the last part of a record, so its entries are found by counting back from the
  // record's end.
  const std::size_t end = row.offset + row.filesize;
  const std::size_t colors = row.colors;
  // An entry takes 4 bytes with alpha last. With 16 colours, entry 0 starts at end - 64 and has
  // its alpha at end - 61, and entry 15 has its alpha at end - 1, the last byte of the record.
  // `bytes` is a copy, so the caller's archive stays as it was built.
  for (std::size_t entry = 0; entry < colors; ++entry) bytes[end - 4 * (colors - entry) + 3] = alpha;
  return bytes;
}

// A name that differs from CH.PAC only in letter case is scanned with its
// layout, and every command uses the name as typed: the file it writes into,
// its journal, the report and the messages.
TEST_F(WindowTest, ALowerCaseArchiveNameIsWrittenAndReportedUnderThatName) {
  const fixture::BuiltArchive archive = WriteChArchive();
  // Renamed after it was built, so the generator's rows and bytes still describe the file and can
  // be compared with the listing and the result.
  std::filesystem::rename("CH.PAC", "ch.pac");
  GetTextures("ch.pac");
  ASSERT_EQ(ListedRows(), archive.rows);
  ClickRow(3);
  TypeAlpha("7f");
  ClickChangeAlpha();
  EXPECT_THAT(StatusLine(), StartsWith("1 row written into ch.pac; undo journal ch.pac.undo: 1 command, "));
  ChooseMenu("Save To Text");
  EXPECT_THAT(messages_.texts,
              ElementsAre("Done!", "Alpha value of Selected Files changed to 7f", "List saved to ch.pac.txt"));
  EXPECT_EQ(ReadFile("ch.pac"), WithAlpha(archive.bytes, archive.rows.at(2), 0x7F));
  EXPECT_TRUE(std::filesystem::exists("ch.pac.txt"));
  // The upper-case names must not have come into being beside the lower-case ones. This can be
  // told only on a file system that distinguishes letter case.
  for (const char* name : {"CH.PAC", "CH.PAC.undo", "CH.PAC.txt"}) EXPECT_FALSE(std::filesystem::exists(name)) << name;
}

// Game files copied on Linux often come in lower case. A name in another
// letter case than the file finds it, and from Get Textures on the box shows
// the file's own name, which every command, the journal and the report use;
// leaving the box keeps what was typed.
TEST_F(WindowTest, ANameInAnotherLetterCaseFindsTheFileAndTheCommandsUseItsOwnName) {
  const fixture::BuiltArchive archive = WriteChArchive();
  std::filesystem::rename("CH.PAC", "ch.pac");
  auto* box = Find<QComboBox>("ArchiveName");
  // A widget has keyboard focus only in the active window, so without this the focus steps below
  // would have no effect.
  QApplication::setActiveWindow(window_.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  // Tries the file's own spelling and then another one. The second is left in the box, so the Get
  // Textures below starts from a name that differs from the file's.
  for (const char* typed : {"ch.pac", "CH.PAC"}) {
    TypeArchiveName(typed);
    box->lineEdit()->setFocus();
    PressKey(Qt::Key_Tab);
    // Makes sure the box was really left before its text is compared; otherwise the test would
    // pass without trying what happens on leaving.
    EXPECT_FALSE(box->lineEdit()->hasFocus());
    EXPECT_EQ(box->currentText(), typed);
  }
  ChooseMenu("Get Textures");
  EXPECT_EQ(box->currentText(), "ch.pac");
  ASSERT_EQ(ListedRows(), archive.rows);

  ClickRow(2);
  ChooseMenu("Export", "Selected Textures");
  FillBmpPixels(BmpName(kSmall), kSmall.colors, 5);
  // A third spelling, typed after the listing. The import must take it for the listed archive and
  // not refuse it as a different one.
  TypeArchiveName("Ch.Pac");
  ChooseMenu("Import");
  EXPECT_NE(ReadFile("ch.pac"), archive.bytes);
  EXPECT_THAT(StatusLine(), HasSubstr("written into ch.pac; undo journal ch.pac.undo"));
  TypeAlpha("7f");
  ClickChangeAlpha();
  ChooseMenu("Save To Text");
  // Two commands wrote into the archive, so two undos are needed: the first takes back the alpha
  // change, the second the import. That is why the last status line speaks of the import and the
  // bytes are the original ones again.
  Undo();
  Undo();
  EXPECT_EQ(ReadFile("ch.pac"), archive.bytes);
  EXPECT_THAT(messages_.texts, Contains("List saved to ch.pac.txt"));
  EXPECT_THAT(StatusLine(), StartsWith("Undone: \"import\" on 1 row of ch.pac"));
  // The messages were never cleared in this test, so this covers everything said since the first
  // listing, including the listing itself.
  EXPECT_THAT(messages_.texts, Each(Not(HasSubstr("CH.PAC"))));
  EXPECT_THAT(StatusLine(), Not(HasSubstr("CH.PAC")));
  EXPECT_TRUE(std::filesystem::exists("ch.pac.txt"));
  // The journal under the file's own name is on this list as well, since the second undo left
  // nothing to take back.
  for (const char* name : {"CH.PAC", "CH.PAC.undo", "CH.PAC.txt", "ch.pac.undo"}) {
    EXPECT_FALSE(std::filesystem::exists(name)) << name;
  }
}

// Undo shows no box: it says what it did on the status line and in the
// messages panel, lists the archive again and keeps the rows selected, so
// the next command acts on them as before. With nothing left, it is off.
TEST_F(WindowTest, UndoShowsNoBoxAndKeepsTheSelection) {
  const fixture::BuiltArchive archive = WriteChArchive();
  GetTextures("CH.PAC");
  ClickRow(1);
  ClickRow(3, Qt::ControlModifier);
  TypeAlpha("7f");
  ClickChangeAlpha();
  // Cleared before the undo, so that an empty list afterwards means the undo opened no box.
  messages_.texts.clear();
  ASSERT_TRUE(Find<QAction>("Undo")->isEnabled());
  Undo();
  // The window hears of the undo's own write: the list already shows it, so
  // nothing changed behind the window's back.
  QTest::qWait(300);
  EXPECT_THAT(messages_.texts, IsEmpty());
  EXPECT_THAT(StatusLine(), StartsWith("Undone: \"alpha\" on 2 rows of CH.PAC"));
  EXPECT_THAT(Find<MessagesPanel>("MessagesPanel")->texts().front().toStdString(),
              StartsWith("Undone: \"alpha\" on 2 rows of CH.PAC"));
  EXPECT_FALSE(Find<QAction>("Undo")->isEnabled());
  EXPECT_EQ(ReadFile("CH.PAC"), archive.bytes);
  // The count alone would also hold for two other rows. The export that follows shows by its files
  // that they are rows 1 and 3.
  EXPECT_EQ(List()->selectionModel()->selectedRows().size(), 2);
  ChooseMenu("Export", "Selected Textures");
  EXPECT_TRUE(std::filesystem::exists(BmpName(kWide)));
  EXPECT_FALSE(std::filesystem::exists(BmpName(kSmall)));
  EXPECT_TRUE(std::filesystem::exists(BmpName(kChecks)));
}

// One command and what it should leave behind, run by CommandTest. The functions take the test or
// the archive as an argument because the cases are built outside any test object. The matchers
// accept a plain string for an exact text as well as StartsWith, ElementsAre or IsEmpty.
struct CommandCase {
  const char* label;
  std::function<void(WindowTest&)> run;
  ::testing::Matcher<std::vector<std::string>> messages;
  // The status line under the list afterwards.
  ::testing::Matcher<std::string> status;
  // The working folder afterwards, given the listed archive.
  std::function<void(const fixture::BuiltArchive&)> check;
};

// GoogleTest finds this by the type of its argument and uses it when it prints a case, so a
// failure shows the label and not the raw bytes of the struct.
void PrintTo(const CommandCase& test, std::ostream* out) { *out << test.label; }

class CommandTest : public WindowTest, public ::testing::WithParamInterface<CommandCase> {};

// Lists the archive, drops the message of that listing and runs the case. The expected messages
// therefore begin with the command's own. The check comes last and gets the archive as it was
// built, before the command.
TEST_P(CommandTest, ShowsItsMessagesAndWritesWhatItShould) {
  const fixture::BuiltArchive archive = WriteChArchive();
  GetTextures("CH.PAC");
  messages_.texts.clear();
  GetParam().run(*this);
  EXPECT_THAT(messages_.texts, GetParam().messages);
  EXPECT_THAT(StatusLine(), GetParam().status);
  GetParam().check(archive);
}

// Asks for the missing journal too, because a command that refuses must not leave one behind. It
// also fits a command that was undone, since undoing the last entry removes the journal.
void Unchanged(const fixture::BuiltArchive& archive) {
  EXPECT_EQ(ReadFile("CH.PAC"), archive.bytes);
  EXPECT_FALSE(std::filesystem::exists("CH.PAC.undo"));
}

// Takes an archive it does not use so that it can serve as the `check` of a case.
void NoBmpWritten(const fixture::BuiltArchive&) {
  for (const TestTexture& texture : kChTextures) EXPECT_FALSE(std::filesystem::exists(BmpName(texture)));
}

// The labels become part of the test names, so each must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTest,
    ::testing::Values(
        CommandCase{"AlphaOfTheSelectedRow",
                    [](WindowTest& test) {
                      test.ClickRow(3);
                      test.TypeAlpha("7f");
                      test.ClickChangeAlpha();
                    },
                    ElementsAre("Alpha value of Selected Files changed to 7f"),
                    StartsWith("1 row written into CH.PAC; undo journal CH.PAC.undo: 1 command, "),
                    [](const fixture::BuiltArchive& archive) {
                      EXPECT_EQ(ReadFile("CH.PAC"), WithAlpha(archive.bytes, archive.rows.at(2), 0x7F));
                    }},
        // Undo puts the bytes back and lists the archive again.
        CommandCase{"AlphaUndone",
                    [](WindowTest& test) {
                      test.ClickRow(3);
                      test.TypeAlpha("7f");
                      test.ClickChangeAlpha();
                      test.Undo();
                    },
                    ElementsAre("Alpha value of Selected Files changed to 7f"),
                    "Undone: \"alpha\" on 1 row of CH.PAC: " + std::string(kChTextures[2].rowText) +
                        "  \u00b7  CH.PAC.undo removed: nothing is left to undo",
                    [](const fixture::BuiltArchive& archive) {
                      Unchanged(archive);
                      EXPECT_TRUE(std::filesystem::exists("CH.PAC"));
                    }},
        // A damaged journal is refused and kept as it is, and the window
        // goes on.
        CommandCase{"UndoOfADamagedJournal",
                    [](WindowTest& test) {
                      test.ClickRow(3);
                      test.TypeAlpha("7f");
                      test.ClickChangeAlpha();
                      // Cutting off the last byte damages the only entry. Undo and the next Change
                      // Alpha must both refuse, each with its own message, and the archive keeps
                      // what the first Change Alpha wrote.
                      std::filesystem::resize_file("CH.PAC.undo", std::filesystem::file_size("CH.PAC.undo") - 1);
                      test.Undo();
                      test.ClickChangeAlpha();
                    },
                    ElementsAre("Alpha value of Selected Files changed to 7f",
                                AllOf(StartsWith("CH.PAC.undo is damaged at byte "),
                                      HasSubstr(" (entry 1 of 1, \"alpha\"): nothing undone; the file is kept")),
                                AllOf(StartsWith("Error!\nCH.PAC.undo is damaged at byte "),
                                      HasSubstr("nothing was written into CH.PAC; the file is kept"))),
                    "",
                    [](const fixture::BuiltArchive& archive) {
                      EXPECT_EQ(ReadFile("CH.PAC"), WithAlpha(archive.bytes, archive.rows.at(2), 0x7F));
                    }},
        // Off with no journal: Ctrl+Z does nothing.
        CommandCase{"UndoWithNothingToUndo",
                    [](WindowTest& test) {
                      // The action is off, and its shortcut must do nothing either, so both are
                      // tried.
                      EXPECT_FALSE(test.Find<QAction>("Undo")->isEnabled());
                      test.PressKey(Qt::Key_Z, Qt::ControlModifier);
                    },
                    IsEmpty(), "", Unchanged},
        CommandCase{"AlphaOfAnEmptyBox",
                    [](WindowTest& test) {
                      // A row is selected, so the empty alpha box is what the command objects to.
                      test.ClickRow(3);
                      test.ClickChangeAlpha();
                    },
                    ElementsAre(StartsWith("Error!")), "", Unchanged},
        CommandCase{"ImportOfARowWithoutItsBmp",
                    [](WindowTest& test) {
                      // Nothing was exported in this case, so the row has no BMP file, and the
                      // message has to name the one that is missing.
                      test.ClickRow(1);
                      test.ChooseMenu("Import");
                    },
                    ElementsAre(HasSubstr("0_wide.bmp")), "", Unchanged},
        CommandCase{"ExportAllConfirmed", [](WindowTest& test) { test.ChooseMenu("Export", "All Textures"); },
                    ElementsAre("Are you sure you want to Export All?", "All files extracted!"),
                    StartsWith("3 files written into "),
                    [](const fixture::BuiltArchive&) {
                      for (const TestTexture& texture : kChTextures) {
                        EXPECT_TRUE(std::filesystem::exists(BmpName(texture))) << texture.rowText;
                      }
                    }},
        CommandCase{"ExportAllCancelled",
                    [](WindowTest& test) {
                      // Makes the recorded question come back as refused, so the export must end
                      // after asking and write no file.
                      test.messages_.answer = false;
                      test.ChooseMenu("Export", "All Textures");
                    },
                    ElementsAre("Are you sure you want to Export All?"), "", NoBmpWritten},
        CommandCase{"ExportWithNoRowSelected",
                    [](WindowTest& test) { test.ChooseMenu("Export", "Selected Textures"); },
                    ElementsAre("Textures extracted!"), "0 textures: select rows first", NoBmpWritten},
        CommandCase{"ImportWithNoRowSelected", [](WindowTest& test) { test.ChooseMenu("Import"); },
                    ElementsAre("Files Imported Successfully!"), "0 textures: select rows first", Unchanged},
        CommandCase{"AlphaWithNoRowSelected",
                    [](WindowTest& test) {
                      // With no rows selected the command still shows its usual closing message;
                      // the status line is what tells the user that nothing was done.
                      test.TypeAlpha("7f");
                      test.ClickChangeAlpha();
                    },
                    ElementsAre("Alpha value of Selected Files changed to 7f"), "0 textures: select rows first",
                    Unchanged},
        CommandCase{"ReportOfEveryRow", [](WindowTest& test) { test.ChooseMenu("Save To Text"); },
                    ElementsAre("List saved to CH.PAC.txt"), "",
                    [](const fixture::BuiltArchive& archive) {
                      const std::vector<unsigned char> report = ReadFile("CH.PAC.txt");
                      // Two lines besides one per row, so the three textures make 5 line ends.
                      // ssize keeps the sum signed like the result of std::count.
                      EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 2 + std::ssize(archive.rows));
                    }},
        CommandCase{"ReportIntoAMissingFolder",
                    [](WindowTest& test) {
                      // The name is changed after the listing, so there are rows to report but no
                      // folder to put the file in. The folder must not be created for it.
                      test.TypeArchiveName("nowhere/CH.PAC");
                      test.ChooseMenu("Save To Text");
                    },
                    ElementsAre(HasSubstr("nowhere/CH.PAC.txt")), "",
                    [](const fixture::BuiltArchive&) { EXPECT_FALSE(std::filesystem::exists("nowhere")); }}),
    [](const auto& info) { return info.param.label; });

// What a real message box showed before a button was clicked on it.
struct ShownBox {
  QString title;
  QString text;
  QMessageBox::StandardButtons buttons;
  QString details;
  // Taken while the box is on screen, when its layout is settled, so that it can be compared with
  // the size of the screen.
  QSize size;
};

// Answers the next message boxes in turn with `answers`, noting what each
// one showed in `shown`.
void AnswerBoxes(std::vector<QMessageBox::StandardButton> answers, std::vector<ShownBox>& shown) {
  // A message box holds up its caller in an event loop of its own, so the answer has to come from
  // a timer that runs inside that loop. Call this before the boxes open, with `shown` empty.
  // `shown` is held by reference and must outlive the timer, which runs until as many boxes have
  // appeared as there are answers.
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, answers, &shown] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // No box is open yet, or it is not on screen yet; the next tick looks again.
    if (!box || !box->isVisible()) return;
    // Noted before the click, which closes the box. The new length of `shown` also picks the
    // answer: for the third box it is 3, so answers[2] is clicked.
    shown.push_back({box->windowTitle(), box->text(), box->standardButtons(), box->detailedText(), box->size()});
    QTest::mouseClick(box->button(answers[shown.size() - 1]), Qt::LeftButton);
    // deleteLater because this code is running from the timer's own signal, where deleting it
    // directly would pull it away from under the call.
    if (shown.size() == answers.size()) timer->deleteLater();
  });
  timer->start(10);
}

TEST_F(WindowTest, RealMessageBoxesHaveTheTitleTheTextAndTheirButtons) {
  WriteChArchive();
  // A window of its own that is not given the recording messages, so its commands open real boxes.
  // The archive is written first because the window looks for one when it starts.
  MainWindow window;
  window.show();
  const auto run = [&window](const char* action) { window.findChild<QAction*>(action)->trigger(); };
  std::vector<ShownBox> shown;
  // One answer for each of the three commands run below: OK for the refused name, OK for the
  // listing and Cancel for the question of Export All.
  AnswerBoxes({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Cancel}, shown);
  // A first start in a folder that holds an archive names it.
  EXPECT_EQ(window.findChild<QComboBox*>("ArchiveName")->currentText(), "CH.PAC");
  // A text that names no archive, so Get Textures asks for one instead of listing.
  window.findChild<QComboBox*>("ArchiveName")->setEditText("Select FileName");
  run("GetTextures");
  window.findChild<QComboBox*>("ArchiveName")->setEditText("CH.PAC");
  run("GetTextures");
  run("AllTextures");

  const QString title = "Tavrik Texture Pluckor";
  ASSERT_EQ(shown.size(), 3u);
  const std::vector<std::pair<QString, QMessageBox::StandardButtons>> expected = {
      {"Please select CH.PAC or CH2.PAC Filename", QMessageBox::Ok},
      {"Done!", QMessageBox::Ok},
      {"Are you sure you want to Export All?", QMessageBox::Ok | QMessageBox::Cancel}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(shown[i].title, title);
    EXPECT_EQ(shown[i].text, expected[i].first);
    EXPECT_EQ(shown[i].buttons, expected[i].second) << expected[i].first.toStdString();
  }
  // The question was answered with Cancel, so no file may exist. The empty archive passed here is
  // not looked at.
  NoBmpWritten({});
}

// An import of 500 rows without their files refuses with a line per file:
// the box shows the first lines, the count of the rest and the last line,
// fits the screen, and holds every line under Show Details….
TEST_F(WindowTest, ARefusalOfManyFilesFitsTheScreenWithTheWholeTextInItsDetails) {
  const std::vector<TextureRow> rows = fixture::WriteLargeArchive("CH.PAC", fixture::Layout::kCh, {500, 3}).rows;
  MainWindow window;
  window.show();
  std::vector<ShownBox> shown;
  // The first box is the listing's "Done!", the second the refusal of the import.
  AnswerBoxes({QMessageBox::Ok, QMessageBox::Ok}, shown);
  window.findChild<QComboBox*>("ArchiveName")->setEditText("CH.PAC");
  window.findChild<QAction*>("GetTextures")->trigger();
  window.findChild<QTreeView*>("TextureList")->selectAll();
  window.findChild<QAction*>("Import")->trigger();

  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].details, "");
  const ShownBox& refusal = shown[1];
  const QStringList lines = refusal.text.split('\n');
  // The full text has 501 lines, 500 files and a closing one. The box keeps the first 18 and the
  // last, and one line in between counts the rest: 501 - 18 - 1 = 482.
  ASSERT_EQ(lines.size(), 20);
  EXPECT_THAT(lines[0].toStdString(), HasSubstr(rows.front().text + ".bmp"));
  EXPECT_EQ(lines[18], "\u2026 and 482 more");
  EXPECT_EQ(lines[19], "Nothing was written into CH.PAC.");
  const QStringList details = refusal.details.split('\n');
  ASSERT_EQ(details.size(), 501);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // The details name the files in list order, so line `row` must belong to that same row.
    EXPECT_THAT(details[static_cast<qsizetype>(row)].toStdString(), HasSubstr(rows[row].text + ".bmp"));
  }
  EXPECT_EQ(details.back(), lines.back());
  const QSize screen = window.screen()->availableGeometry().size();
  EXPECT_LE(refusal.size.width(), screen.width());
  EXPECT_LE(refusal.size.height(), screen.height());
}

// However the text is made, the box stays within the screen and its
// details hold the whole of it.
TEST_F(WindowTest, EveryMessageBoxFitsTheScreen) {
  // Joins `count` lines of `length` characters without a line break at the end, so splitting the
  // text gives exactly `count` lines again.
  const auto lines = [](int count, int length) {
    std::string text;
    for (int line = 0; line < count; ++line) text += (line ? "\n" : "") + std::string(static_cast<std::size_t>(length), 'x');
    return text;
  };
  // The cases lie on both sides of each limit. 20 and 21 lines of 40 characters make 819 and 860
  // characters, so the number of lines alone decides there. The last two have few lines but 8007
  // and 5000 characters, so their length decides.
  const struct {
    const char* what;
    std::string text;
    bool shortened;
  } cases[] = {{"one line", "Done!", false},
               {"20 lines", lines(20, 40), false},
               {"21 lines", lines(21, 40), true},
               {"8 long lines", lines(8, 1000), true},
               {"a line of 5000 characters", lines(1, 5000), true}};
  MessageBoxes boxes(window_.get());
  for (const auto& test : cases) {
    std::vector<ShownBox> shown;
    AnswerBoxes({QMessageBox::Ok}, shown);
    // Returns only after the timer has clicked OK, so the box has been recorded by the next line.
    boxes.Inform(test.text);
    ASSERT_EQ(shown.size(), 1u) << test.what;
    EXPECT_LE(shown[0].text.split('\n').size(), 20) << test.what;
    EXPECT_LE(shown[0].text.size(), 2100) << test.what;
    // Details are there exactly when the box had to leave something out, and then they hold the
    // whole text, not just the part that was dropped.
    EXPECT_EQ(shown[0].details, test.shortened ? QString::fromStdString(test.text) : QString()) << test.what;
    // The other side of the same rule: a text that fits is shown unaltered, and a shortened one
    // must differ from the original.
    EXPECT_EQ(shown[0].text == QString::fromStdString(test.text), !test.shortened) << test.what;
    const QSize screen = window_->screen()->availableGeometry().size();
    EXPECT_LE(shown[0].size.width(), screen.width()) << test.what;
    EXPECT_LE(shown[0].size.height(), screen.height()) << test.what;
  }
}

}  // namespace
}  // namespace pluckor::gui_test
