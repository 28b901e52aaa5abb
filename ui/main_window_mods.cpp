// The window's mods at scale: Apply Texture Pack… with its plan, the copies
// of a row, and one command of the history undone alone.

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <optional>
#include <map>

#include "archive/failure.h"
#include "commands/apply_command.h"
#include "commands/undo_command.h"
#include "ui/history_panel.h"
#include "texture/texture_record.h"
#include "ui/apply_packs_dialog.h"
#include "ui/gallery_view.h"
#include "ui/listed_textures.h"
#include "ui/main_window.h"
#include "ui/row_copies.h"
#include "ui/rows_area.h"
#include "ui/texture_list_model.h"
#include "ui/thumbnail_image.h"

namespace pluckor {
namespace {

// Both pictures of a plan line, before and after, go through these two values, so the pair is
// drawn to the same measure.
constexpr int kPlanPicture = 48;
constexpr int kPlanEnlargement = 3;

// A picture of a record, or none when it cannot be painted.
QImage PlanPicture(const std::function<TextureRecord()>& record) {
  // The record comes as a callable so that reading it happens inside the try as well: a
  // FailureError from the reading gives a null image just as one from the painting does. Other
  // exceptions pass through.
  try {
    return ThumbnailImage(record(), kPlanPicture, kPlanEnlargement);
  } catch (const FailureError&) {
    return {};
  }
}

}  // namespace

WriteBack MainWindow::WriteBackChosen() const {
  return everyCopyAction_->isChecked() ? WriteBack::kEveryCopy : WriteBack::kSelectedRows;
}

void MainWindow::AddUndoThisCommand() {
  QPushButton* button = historyPanel_->AddButton(
      "Undo This &Command", "UndoThisCommand",
      "Takes back the chosen command alone and leaves the later ones, unless one of them wrote into its rows");
  // The number is asked for at each click, so the button follows the choice in the panel; with no
  // command chosen the click does nothing.
  connect(button, &QPushButton::clicked, this, [this] {
    if (const std::optional<int> number = historyPanel_->ChosenCommand()) UndoThisCommand(*number);
  });
}

void MainWindow::UndoThisCommand(int number) {
  const Outcome outcome = Execute([&](Messages&) { return UndoCommandNumber(ArchiveName(), number); });
  // A failed undo keeps the list as it stands; the outcome is shown in either case.
  if (!outcome.failed()) ListKeepingSelection();
  ShowInLine(outcome);
}

void MainWindow::SelectCopies() {
  if (RelistIfChanged()) return;
  copies_->SelectCopies();
}

void MainWindow::ApplyTexturePackFile() {
  if (RefusesForeignArchive()) return;
  // Both checks come before the file dialog, so nobody picks packs for a list that has just been
  // read again.
  if (RelistIfChanged()) return;
  const QStringList chosen = QFileDialog::getOpenFileNames(this, "Apply Texture Pack", PackFolder(),
                                                           "Texture packs (*.zip)", nullptr,
                                                           QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return;
  // The folder is kept from here on, even if the plan is cancelled later; WriteSettings stores it.
  packFolder_ = QFileInfo(chosen.front()).absolutePath();
  std::vector<std::string> packs;
  for (const QString& pack : chosen) packs.push_back(pack.toStdString());

  const ListedTextures& listed = rowsArea_->listed();
  // The callbacks hold `listed` by reference, and the dialog may call them as long as it lives, so
  // `listed` is declared ahead of it.
  ApplyPacksDialog dialog(
      packs,
      [&](const std::vector<std::string>& order, std::vector<PlanLine>& lines, std::vector<ByteArray>& after) {
        return Execute([&](Messages&) {
          return PlanTexturePacks(listed, archive_, order, PackMatch::kNameAndOffset, lines, &after);
        });
      },
      [&](int number) { return PlanPicture([&] { return TextureRecord::Read(archive_, listed.Row(number)); }); },
      [&](int number, const ByteArray& record) {
        // The after picture is made from the planned bytes in memory; the row lends only its
        // placement and text.
        return PlanPicture([&] {
          const TextureRow& row = listed.Row(number);
          return TextureRecord::FromBytes(record, TexturePlacement::Of(row), archive_.name, row.text);
        });
      },
      this);
  if (dialog.exec() != QDialog::Accepted) return;

  ApplyOptions options;
  // Without a conflict no question is asked and the options keep their defaults. With one,
  // refusing the question ends the command before anything is applied.
  if (std::any_of(dialog.lines().begin(), dialog.lines().end(),
                  [](const PlanLine& line) { return line.action == PlanAction::kConflict; })) {
    if (!AskToApplyOthers(dialog.lines())) return;
    options.skipConflicts = true;
  }
  // The packs are taken from the dialog, not from `packs`, so what is applied is what the dialog
  // holds at the end. The thumbnails are then refreshed whatever the run came to.
  Run([&](Messages& messages) { return ApplyTexturePacks(listed, archive_, dialog.packs(), options, messages); });
  rowsArea_->gallery().RefreshAll();
}

// Selects the conflicting rows first, so that they can be seen behind the question, and leaves
// them selected whichever way it is answered. True means the other rows may be written.
bool MainWindow::AskToApplyOthers(const std::vector<PlanLine>& lines) {
  // The plan numbers rows as the list is sorted; the selection takes the
  // archive's order.
  const ListedTextures& listed = rowsArea_->listed();
  // Text and offset together form the key that joins a plan line to its model row. If a key came
  // twice, emplace would keep the first row.
  std::map<std::pair<std::string, std::int64_t>, int> modelRows;
  for (int row = 0; row < rowsArea_->rows().RowCount(); ++row) {
    const TextureRow& text = rowsArea_->rows().Row(row);
    modelRows.emplace(std::pair(text.text, std::int64_t{text.offset}), row);
  }
  std::vector<int> conflicting;
  for (const PlanLine& line : lines) {
    if (line.action != PlanAction::kConflict) continue;
    const TextureRow& row = listed.Row(line.number);
    // A line whose row is not in the model is passed over, so the number in the box counts rows
    // selected, not lines in conflict.
    if (const auto found = modelRows.find({row.text, std::int64_t{row.offset}}); found != modelRows.end()) {
      conflicting.push_back(found->second);
    }
  }
  // The rows were gathered in the order of the plan: 7, 2, 5 is handed on as 2, 5, 7.
  std::sort(conflicting.begin(), conflicting.end());
  rowsArea_->SelectModelRows(conflicting, std::nullopt);

  QMessageBox box(QMessageBox::Warning, windowTitle(),
                  QString::number(conflicting.size()) +
                      (conflicting.size() == 1 ? " selected row holds" : " selected rows hold") +
                      " neither the texture its pack was made from nor the one it brings: another mod or an edit "
                      "changed it. Write the other rows and leave these as they are?",
                  QMessageBox::NoButton, this);
  box.setObjectName("ConflictBox");
  QPushButton* others = box.addButton("Apply the &Others", QMessageBox::AcceptRole);
  others->setObjectName("ApplyOthers");
  box.addButton(QMessageBox::Cancel)->setObjectName("CancelApply");
  box.exec();
  // With buttons of its own the box is judged by the button clicked, not by what exec returns. Esc
  // or closing the box counts as Cancel, so only an explicit click gives true.
  return box.clickedButton() == others;
}

}  // namespace pluckor
