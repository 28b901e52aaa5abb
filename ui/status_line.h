#pragma once

#include <QLabel>

namespace pluckor {

// The line under the rows: the first line of the latest outcome, as much of
// it as the width holds in whole sentences, ending with "…" when some is
// left out. Its tooltip, and the messages panel, hold the whole text.
class StatusLine : public QLabel {
  Q_OBJECT

 public:
  explicit StatusLine(QWidget* parent);

  void SetWhole(const QString& text);
  const QString& whole() const { return whole_; }
  // What `text` shows in `width` pixels of `metrics`.
  static QString Fitted(const QString& text, const QFontMetrics& metrics, int width);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Refit();

  QString whole_;
};

}  // namespace pluckor
