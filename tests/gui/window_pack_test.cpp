// Export → Texture Pack… and Import → Apply Texture Pack…: the dialogs, the
// pack written and the pack applied to an untouched copy.

#include <gmock/gmock.h>

#include <QTest>
#include <QItemSelectionModel>
#include <QTableWidget>
#include <QTreeView>
#include <algorithm>
#include <filesystem>

#include "commands/alpha_command.h"
#include "commands/pack_command.h"
#include "commands/scan_command.h"
#include "tests/gui/window_archives.h"
#include "tests/gui/window_dialogs.h"
#include "tests/gui/window_harness.h"
#include "tests/support/pack_schema.h"
#include "tests/support/recording_messages.h"

namespace pluckor::gui_test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// The pack is judged by a round trip: the bytes after the alpha change are kept, CH.PAC is put
// back to its original bytes, and applying the pack must give the kept bytes again.
TEST_F(WindowTest, ATexturePackCarriesAnAlphaChangeToAnUntouchedCopy) {
  WriteChArchive();
  const ByteArray original = ReadFile("CH.PAC");
  // Copied before the alpha change, because that change is written into CH.PAC itself.
  WriteFile("untouched.pac", original);
  GetTextures("CH.PAC");
  ClickRow(2);
  TypeAlpha("22");
  ClickChangeAlpha();
  const ByteArray modded = ReadFile("CH.PAC");
  // Without a real change here the final comparison would hold even if the pack did nothing.
  ASSERT_NE(modded, original);

  const std::filesystem::path folder = std::filesystem::current_path();
  // Answers are used in the order the dialogs open: first the untouched archive, then the pack to
  // write.
  AnswerFileDialogs({QString::fromStdString((folder / "untouched.pac").string()),
                     QString::fromStdString((folder / "mod.zip").string())});
  ChooseMenu("Export", "Texture Pack\u2026");
  EXPECT_EQ(messages_.texts.back(), "1 row of CH.PAC packed into " + (folder / "mod.zip").string());
  EXPECT_EQ(test_support::PackSchemaComplaints("mod.zip"), "");

  // The journal goes with the archive it belongs to, so the restored CH.PAC starts with no record
  // of the earlier change.
  std::filesystem::remove("CH.PAC.undo");
  std::filesystem::remove("CH.PAC");
  WriteFile("CH.PAC", original);
  GetTextures("CH.PAC");
  AnswerFileDialogs({QString::fromStdString((folder / "mod.zip").string())});
  ClickInDialog("ApplyPacksDialog", "ApplyPlan");
  ChooseMenu("Write Back", "Apply Texture Pack\u2026");
  EXPECT_THAT(messages_.texts.back(), StartsWith("1 row written into CH.PAC from mod.zip; undo journal "));
  EXPECT_EQ(ReadFile("CH.PAC"), modded);
}

// Without an untouched copy the journal serves, and the pack is the one the
// copy gives.
TEST_F(WindowTest, ATexturePackWithoutAnUntouchedCopyHoldsTheChangesSinceTheJournalBegan) {
  WriteChArchive();
  WriteFile("untouched.pac", ReadFile("CH.PAC"));
  GetTextures("CH.PAC");
  ClickRow(2);
  TypeAlpha("22");
  ClickChangeAlpha();
  const std::filesystem::path folder = std::filesystem::current_path();
  AnswerFileDialogs({"", QString::fromStdString((folder / "journal.zip").string())});
  ChooseMenu("Export", "Texture Pack\u2026");
  EXPECT_EQ(messages_.texts.back(), "1 row of CH.PAC packed into " + (folder / "journal.zip").string());
  EXPECT_EQ(test_support::PackSchemaComplaints("journal.zip"), "");
  // The same change is exported again, this time against the copy, so the two packs differ only in
  // where the original bytes came from.
  AnswerFileDialogs({QString::fromStdString((folder / "untouched.pac").string()),
                     QString::fromStdString((folder / "copy.zip").string())});
  ChooseMenu("Export", "Texture Pack\u2026");
  // Equal bytes ask more than equal rows: nothing in a pack may depend on its own name or on the
  // source it was compared with.
  EXPECT_EQ(ReadFile("journal.zip"), ReadFile("copy.zip"));
}

// A pack of the palette alpha `alpha` on `rows` of CH.PAC as it is now,
// which is left as it was.
void MakeAlphaPack(const std::string& pack, const std::string& alpha, const std::vector<int>& rows) {
  const ByteArray before = ReadFile("CH.PAC");
  WriteFile("made-from.pac", before);
  // The commands run directly, without the window. The scan fills `list` and `archive`, which the
  // alpha change and the pack then share, so the order matters.
  PlainTextureList list;
  ArchiveBytes archive;
  test_support::RecordingMessages messages;
  ASSERT_FALSE(ScanArchive("CH.PAC", list, archive).failed());
  ASSERT_FALSE(ChangePaletteAlpha(list, rows, alpha, archive, messages).failed());
  ASSERT_FALSE(CreateTexturePack(list, archive, "made-from.pac", pack, messages).failed());
  // A journal left here would describe a change that the restored bytes no longer hold, and the
  // next pack would start from it.
  std::filesystem::remove("CH.PAC.undo");
  std::filesystem::remove("CH.PAC");
  WriteFile("CH.PAC", before);
}

// Two packs that bring the same row, one of them onto a row changed since:
// the plan shows what goes where, the conflicting row is selected, and
// Apply the Others writes the rest as one undo.
TEST_F(WindowTest, ThePlanOfAStackComesFirstAndAConflictOffersToApplyTheOthers) {
  WriteChArchive();
  // Row 1 is 0_wide, row 2 is 0_small and row 3 is 0_checks. Both packs bring row 1, so the later
  // modB.zip overrides modA.zip there.
  MakeAlphaPack("modA.zip", "11", {1, 2});
  MakeAlphaPack("modB.zip", "22", {1, 3});
  {
    // This has to follow both packs, since MakeAlphaPack puts CH.PAC back. Row 3 now differs from
    // the bytes modB.zip was made from, which makes its 0_checks a conflict.
    PlainTextureList list;
    ArchiveBytes archive;
    test_support::RecordingMessages messages;
    ASSERT_FALSE(ScanArchive("CH.PAC", list, archive).failed());
    ASSERT_FALSE(ChangePaletteAlpha(list, {3}, "33", archive, messages).failed());
  }
  // The state the undo must return to: it includes the 33 on row 3, so it is not the archive as
  // first written.
  const ByteArray changed = ReadFile("CH.PAC");
  GetTextures("CH.PAC");

  std::vector<std::string> plan;
  bool pictured = false;
  // Registered before the menu is chosen, because the dialog opens while ChooseMenu runs. If it
  // never opened, `plan` would stay empty and the check below would fail.
  WhenDialogOpens("ApplyPacksDialog", [&](QWidget& dialog) {
    auto* table = dialog.findChild<QTableWidget*>("Plan");
    ASSERT_NE(table, nullptr);
    for (int row = 0; row < table->rowCount(); ++row) {
      std::string line;
      // Each cell is followed by a space, so an empty column 4 leaves two spaces at the end, as in
      // "write 0_small modA.zip  ".
      for (const int column : {0, 2, 3, 4}) line += table->item(row, column)->text().toStdString() + " ";
      plan.push_back(line);
      if (table->item(row, 0)->text() == "write") {
        pictured = !table->item(row, 5)->data(Qt::DecorationRole).isNull() &&
                   !table->item(row, 6)->data(Qt::DecorationRole).isNull();
      }
    }
    ClickButton(dialog, "ApplyPlan");
  });
  std::vector<std::string> selected;
  WhenDialogOpens("ConflictBox", [&](QWidget& box) {
    // Read while the box is still open, to see the selection the user has when choosing.
    for (const QModelIndex& index : List()->selectionModel()->selectedRows()) {
      selected.push_back(index.data().toString().toStdString());
    }
    ClickButton(box, "ApplyOthers");
  });
  // One answer for one dialog, with both names quoted in it. Their order sets which pack wins row
  // 1.
  AnswerFileDialogs({"\"modA.zip\" \"modB.zip\""});
  ChooseMenu("Write Back", "Apply Texture Pack\u2026");

  // Sorted so that the check doesn't depend on the order of the table's rows.
  std::sort(plan.begin(), plan.end());
  EXPECT_THAT(plan, ElementsAre("conflict 0_checks modB.zip  ", "overridden 0_wide modA.zip modB.zip ",
                                "write 0_small modA.zip  ", "write 0_wide modB.zip  "));
  EXPECT_TRUE(pictured);
  EXPECT_THAT(selected, ElementsAre("0_checks"));
  // The packs bring four rows in all: 0_small and 0_wide are written, modA.zip's 0_wide is
  // overridden and 0_checks is skipped.
  EXPECT_THAT(messages_.texts.back(),
              StartsWith("2 rows written into CH.PAC from modA.zip and modB.zip (1 overridden, 1 skipped for a conflict); "));
  ChooseMenu("Undo", "Undo Last Command");
  EXPECT_EQ(ReadFile("CH.PAC"), changed);
}

}  // namespace
}  // namespace pluckor::gui_test
