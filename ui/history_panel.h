#pragma once

#include <QDockWidget>
#include <optional>

#include "ui/journal_entries.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace pluckor {

// View → History: the commands of the listed archive's undo journal, newest
// first, each with its rows, when it began and its state, and the buttons
// that act on the chosen one (Undo to Here, and those other parts add).
class HistoryPanel : public QDockWidget {
  Q_OBJECT

 public:
  explicit HistoryPanel(QWidget* parent);

  // Shows what `journal` holds.
  void Show(const JournalEntries& journal);
  // The number of the chosen command, from 1, if one is chosen.
  std::optional<int> ChosenCommand() const;
  // A button under the list, enabled while a command is chosen.
  QPushButton* AddButton(const QString& caption, const char* name, const QString& toolTip);

 signals:
  // Undo to Here: every command from the last one back to `number`.
  void undoToHere(int number);

 private:
  void UpdateButtons();

  QTreeWidget* list_;
  QLabel* damage_;
  QHBoxLayout* buttons_;
  std::vector<QPushButton*> commandButtons_;
};

}  // namespace pluckor
