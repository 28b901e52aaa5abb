/*
 * Builds a dock with a list of undo-journal commands, labels for damage and notes, and a row of
 * buttons that act on the chosen command. Show rebuilds the list from a JournalEntries; each item
 * carries its command's number, which ChosenCommand reads back and the buttons depend on. Nothing
 * here touches the journal: Undo to Here only emits a signal with the number. The rest of the code
 * fits the buttons to the panel's width whenever their row is resized. Columns are addressed by
 * their logical numbers, whatever order the header shows them in.
 */
#include "ui/history_panel.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "commands/history_command.h"

namespace pluckor {

HistoryPanel::HistoryPanel(QWidget* parent) : QDockWidget("History", parent) {
  setObjectName("HistoryPanel");
  auto* content = new QWidget(this);
  list_ = new QTreeWidget(content);
  list_->setObjectName("HistoryList");
  list_->setHeaderLabels({"Command", "Rows", "Began", "State", "First Row", "Before", "After"});
  list_->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
  list_->setRootIsDecorated(false);
  list_->setToolTip(
      "The commands of the undo journal, newest first, with their first row before and after it, "
      "translucent pixels over a checkerboard as in the preview's alpha view; "
      "\"now\" where the row no longer holds what the command wrote");
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // The pictures come first, where a narrow panel still shows them; then
  // what the command was, its first row right after its rows.
  QHeaderView* header = list_->header();
  // The order of the moves matters, as each one shifts other sections. From 0 1 2 3 4 5 6 the
  // header goes to 5 0 1 2 3 4 6, then 5 6 0 1 2 3 4, then 5 6 0 1 4 2 3: Before, After, Command,
  // Rows, First Row, Began, State.
  for (const auto& [column, place] :
       {std::pair(kBeforeColumn, 0), std::pair(kAfterColumn, 1), std::pair(kFirstRowColumn, 4)}) {
    header->moveSection(header->visualIndex(column), place);
  }
  damage_ = new QLabel(content);
  damage_->setObjectName("HistoryDamage");
  damage_->setWordWrap(true);
  damage_->hide();
  note_ = new QLabel(content);
  note_->setObjectName("HistoryNote");
  note_->setWordWrap(true);
  note_->hide();
  buttonRow_ = new QWidget(content);
  buttons_ = new QBoxLayout(QBoxLayout::LeftToRight, buttonRow_);
  // ButtonsInARow adds up buttons and gaps only, so with margins here the row would need more than
  // that sum.
  buttons_->setContentsMargins(0, 0, 0, 0);
  // Stacked, the buttons take their own height and leave the rest to the list.
  buttonRow_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  buttonRow_->installEventFilter(this);
  auto* layout = new QVBoxLayout(content);
  layout->addWidget(list_);
  layout->addWidget(note_);
  layout->addWidget(damage_);
  layout->addWidget(buttonRow_);
  setWidget(content);

  // AddButton goes on to UpdateButtons and ArrangeButtons, so the list, the button row and its
  // layout must exist by now.
  QPushButton* undoButton =
      AddButton("Undo to &Here", "UndoToHere", "Undoes every command from the last one back to the chosen one");
  connect(undoButton, &QPushButton::clicked, this, [this] {
    if (const std::optional<int> number = ChosenCommand()) emit undoToHere(*number);
  });
  // Takes the spare room after the buttons; AddButton inserts later ones before it.
  buttons_->addStretch();
  connect(list_, &QTreeWidget::currentItemChanged, this, &HistoryPanel::UpdateButtons);
  UpdateButtons();
}

QPushButton* HistoryPanel::AddButton(const QString& caption, const char* name, const QString& toolTip) {
  auto* button = new QPushButton(caption, buttonRow_);
  button->setObjectName(name);
  button->setToolTip(toolTip);
  // The count before this button is added is its index, which keeps the buttons in the order added
  // and ahead of the stretch: the second goes in at 1, where the stretch stood.
  buttons_->insertWidget(static_cast<int>(commandButtons_.size()), button);
  commandButtons_.push_back(button);
  UpdateButtons();
  ArrangeButtons();
  return button;
}

// The buttons stand side by side where the panel has the room, and one
// above the other where it does not, so that the panel is never wider than
// its widest button needs: beside the rows on a small screen, the window
// still fits it.
void HistoryPanel::ArrangeButtons() {
  int widest = 0;
  for (const QPushButton* button : commandButtons_) widest = std::max(widest, button->sizeHint().width());
  buttonRow_->setMinimumWidth(widest);
  const auto direction = buttonRow_->width() >= ButtonsInARow() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
  if (buttons_->direction() != direction) buttons_->setDirection(direction);
}

int HistoryPanel::ButtonsInARow() const {
  // A negative spacing leaves the gap to the style, which is then asked for the one between two
  // push buttons.
  const int spacing = buttons_->spacing() >= 0 ? buttons_->spacing()
                                               : buttonRow_->style()->layoutSpacing(QSizePolicy::PushButton,
                                                                                   QSizePolicy::PushButton, Qt::Horizontal);
  // There is one gap fewer than there are buttons: widths of 100 and 120 with a spacing of 6 give
  // 226.
  int row = spacing * (static_cast<int>(commandButtons_.size()) - 1);
  for (const QPushButton* button : commandButtons_) row += button->sizeHint().width();
  return row;
}

// What the panel takes around the button row stays the same, and only the row's width is
// exchanged: a panel of 300 with a row of 280 whose buttons need 350 gives 370.
int HistoryPanel::WidthWithButtonsInARow() const { return width() - buttonRow_->width() + ButtonsInARow(); }

bool HistoryPanel::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed and still reaches the row.
  if (watched == buttonRow_ && event->type() == QEvent::Resize) ArrangeButtons();
  return QDockWidget::eventFilter(watched, event);
}

void HistoryPanel::Show(const JournalEntries& journal) {
  // Read before clear() deletes the items. The choice is kept by command number, not by line,
  // because new commands push the older ones down.
  const std::optional<int> chosen = ChosenCommand();
  list_->clear();
  // The test comes before the decrement, so an empty journal makes no pass and the unsigned index
  // is never used after wrapping.
  for (std::size_t k = journal.commands.size(); k-- > 0;) {
    const JournalCommand& command = journal.commands[k];
    const QDateTime began = QDateTime::fromMSecsSinceEpoch(command.beganNanoseconds / 1000000);
    const QString firstRow = command.firstRange ? QString::fromStdString(command.firstRange->rowText) : QString();
    auto* item = new QTreeWidgetItem(list_, {QString::fromStdString(command.command), QString::number(command.rows),
                                             began.toString("yyyy-MM-dd HH:mm:ss"),
                                             QString::fromLatin1(JournalStateName(command.state)), firstRow});
    item->setData(0, Qt::UserRole, command.number);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // The pictures are in the order of the commands, but there are none when the journal was read
    // without listed rows or a thumbnail side.
    if (k < journal.pictures.size()) ShowPictures(*item, journal.pictures[k]);
    if (chosen == command.number) list_->setCurrentItem(item);
  }
  // One label serves both texts, and damage goes before a failure to read.
  const QString failure = QString::fromStdString(journal.damage ? *journal.damage : journal.failure);
  damage_->setText(failure);
  damage_->setVisible(!failure.isEmpty());
  note_->setText(QString::fromStdString(journal.noPictures));
  note_->setVisible(!journal.commands.empty() && !journal.noPictures.empty());
  // Clearing the list can drop the choice without a currentItemChanged, so the buttons are brought
  // up to date here.
  UpdateButtons();
}

// Show must have set the first row's text already, as the tooltips are built from it.
void HistoryPanel::ShowPictures(QTreeWidgetItem& item, const FirstRowPictures& pictures) {
  if (!pictures.missing.isEmpty()) {
    // The reason is too long for the column: the whole line tells it.
    item.setText(kBeforeColumn, "no picture");
    for (int column = 0; column < item.columnCount(); ++column) item.setToolTip(column, "No picture: " + pictures.missing);
    return;
  }
  item.setData(kBeforeColumn, Qt::DecorationRole, QPixmap::fromImage(pictures.before));
  item.setToolTip(kBeforeColumn, item.text(kFirstRowColumn) + " before the command");
  item.setData(kAfterColumn, Qt::DecorationRole, QPixmap::fromImage(pictures.after));
  if (pictures.afterChecked) {
    item.setToolTip(kAfterColumn, item.text(kFirstRowColumn) + " as the command left it");
    if (pictures.lookAlike) {
      item.setText(kAfterColumn, "looks the same");
      item.setToolTip(kAfterColumn, item.text(kFirstRowColumn) +
                                        " as the command left it: it changed bytes that the picture does not show, "
                                        "such as alpha between 80 and FF hex (opaque either way) or palette entries "
                                        "that no pixel shown here takes");
    }
  } else {
    // It was undone, or something the journal does not hold wrote over what
    // it left: the archive now is all there is to show.
    item.setText(kAfterColumn, "now");
    item.setToolTip(kAfterColumn, item.text(kFirstRowColumn) +
                                      " as the archive holds it now: it no longer holds what the command wrote");
  }
}

// Changes the note alone; the list and the damage stay until the next Show, which replaces or
// hides this note.
void HistoryPanel::ShowBusy(const QString& archiveName) {
  note_->setText(archiveName + " is being written by another command; History shows it once that has finished");
  note_->show();
}

std::optional<int> HistoryPanel::ChosenCommand() const {
  const QTreeWidgetItem* item = list_->currentItem();
  if (!item) return std::nullopt;
  return item->data(0, Qt::UserRole).toInt();
}

void HistoryPanel::UpdateButtons() {
  for (QPushButton* button : commandButtons_) button->setEnabled(ChosenCommand().has_value());
}

}  // namespace pluckor
