#include "ui/history_panel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "commands/history_command.h"

namespace pluckor {

HistoryPanel::HistoryPanel(QWidget* parent) : QDockWidget("History", parent) {
  setObjectName("HistoryPanel");
  auto* content = new QWidget(this);
  list_ = new QTreeWidget(content);
  list_->setObjectName("HistoryList");
  list_->setHeaderLabels({"Command", "Rows", "Began", "State"});
  list_->setRootIsDecorated(false);
  list_->setToolTip("The commands of the undo journal, newest first");
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  damage_ = new QLabel(content);
  damage_->setObjectName("HistoryDamage");
  damage_->setWordWrap(true);
  damage_->hide();
  buttons_ = new QHBoxLayout;
  auto* layout = new QVBoxLayout(content);
  layout->addWidget(list_);
  layout->addWidget(damage_);
  layout->addLayout(buttons_);
  setWidget(content);

  QPushButton* undoButton =
      AddButton("Undo to &Here", "UndoToHere", "Undoes every command from the last one back to the chosen one");
  connect(undoButton, &QPushButton::clicked, this, [this] {
    if (const std::optional<int> number = ChosenCommand()) emit undoToHere(*number);
  });
  buttons_->addStretch();
  connect(list_, &QTreeWidget::currentItemChanged, this, &HistoryPanel::UpdateButtons);
  UpdateButtons();
}

QPushButton* HistoryPanel::AddButton(const QString& caption, const char* name, const QString& toolTip) {
  auto* button = new QPushButton(caption, widget());
  button->setObjectName(name);
  button->setToolTip(toolTip);
  buttons_->insertWidget(static_cast<int>(commandButtons_.size()), button);
  commandButtons_.push_back(button);
  UpdateButtons();
  return button;
}

void HistoryPanel::Show(const JournalEntries& journal) {
  const std::optional<int> chosen = ChosenCommand();
  list_->clear();
  for (auto command = journal.commands.rbegin(); command != journal.commands.rend(); ++command) {
    const QDateTime began = QDateTime::fromMSecsSinceEpoch(command->beganNanoseconds / 1000000);
    auto* item = new QTreeWidgetItem(list_, {QString::fromStdString(command->command), QString::number(command->rows),
                                             began.toString("yyyy-MM-dd HH:mm:ss"),
                                             QString::fromLatin1(JournalStateName(command->state))});
    item->setData(0, Qt::UserRole, command->number);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    if (chosen == command->number) list_->setCurrentItem(item);
  }
  const QString failure = QString::fromStdString(journal.damage ? *journal.damage : journal.failure);
  damage_->setText(failure);
  damage_->setVisible(!failure.isEmpty());
  UpdateButtons();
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
