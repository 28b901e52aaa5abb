#pragma once

#include <QString>
#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pluckor {

// The controls along the top of the window, left to right: the archive
// name box, the texture count, the filter, Change Alpha and the alpha box
// with its range above it.
class ArchiveBar : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kPlaceholderName = QStringLiteral("Select FileName");

  explicit ArchiveBar(QWidget* parent);

  // The name box's text as it stands.
  QString ArchiveText() const;
  void SetArchiveText(const QString& text);
  QString AlphaText() const;
  QLabel& Count() const { return *count_; }
  // Gives the filter the keyboard, its text selected.
  void FocusFilter();
  // The controls that Tab visits, in order.
  std::array<QWidget*, 4> TabStops() const;

 signals:
  // Enter in the name box.
  void listRequested();
  void archiveTextChanged();
  // The button, or Enter in the alpha box.
  void changeAlphaRequested();
  void filterChanged(const QString& text);
  // Enter in the filter: the rows take the keyboard.
  void filterDone();

 private:
  QComboBox* name_;
  QLabel* count_;
  QLineEdit* filter_;
  QPushButton* changeAlpha_;
  QLineEdit* alpha_;
  QLabel* alphaRange_;
};

}  // namespace pluckor
