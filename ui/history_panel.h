#pragma once

#include <QDockWidget>
#include <optional>

#include "ui/journal_entries.h"

class QBoxLayout;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace pluckor {

// View → History: the commands of the listed archive's undo journal, newest
// first, each with its rows, when it began, its state and its first row
// before and after it, and the buttons that act on the chosen one (Undo to
// Here, and those other parts add).
class HistoryPanel : public QDockWidget {
  Q_OBJECT

 public:
  static constexpr int kThumbnailSide = 48;
  static constexpr int kFirstRowColumn = 4;
  static constexpr int kBeforeColumn = 5;
  static constexpr int kAfterColumn = 6;

  explicit HistoryPanel(QWidget* parent);

  // Shows what `journal` holds.
  void Show(const JournalEntries& journal);
  // Another command holds the archive's lock: what is shown stays, and
  // says it may be out of date.
  void ShowBusy(const QString& archiveName);
  // The number of the chosen command, from 1, if one is chosen.
  std::optional<int> ChosenCommand() const;
  // The panel's width with its buttons side by side, as it opens where the
  // screen has the room; narrower, they stand one above the other.
  int WidthWithButtonsInARow() const;
  // A button under the list, enabled while a command is chosen.
  QPushButton* AddButton(const QString& caption, const char* name, const QString& toolTip);

 signals:
  // Undo to Here: every command from the last one back to `number`.
  void undoToHere(int number);

 private:
  void UpdateButtons();
  void ArrangeButtons();
  int ButtonsInARow() const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  static void ShowPictures(QTreeWidgetItem& item, const FirstRowPictures& pictures);

  QTreeWidget* list_;
  QLabel* note_;
  QLabel* damage_;
  QWidget* buttonRow_;
  QBoxLayout* buttons_;
  std::vector<QPushButton*> commandButtons_;
};

}  // namespace pluckor
