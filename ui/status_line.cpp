#include "ui/status_line.h"

#include <QFontMetrics>
#include <QRegularExpression>

namespace pluckor {

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
  setObjectName("StatusLine");
  // However long a line, it never widens the window.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void StatusLine::SetWhole(const QString& text) {
  whole_ = text;
  setToolTip(text);
  Refit();
}

// Cut after a sentence, a clause or a note: where a full stop, colon,
// semicolon, exclamation or question mark, or the mark between notes, is
// followed by a space.
QString StatusLine::Fitted(const QString& text, const QFontMetrics& metrics, int width) {
  const QString first = text.section('\n', 0, 0);
  const bool more = first.size() < text.size();
  const QString ellipsis = QStringLiteral(" \u2026");
  if (metrics.horizontalAdvance(first + (more ? ellipsis : QString())) <= width) return more ? first + ellipsis : first;
  static const QRegularExpression kEnds(QStringLiteral("[.:;!?\u00b7](?= )"));
  qsizetype fits = -1;
  for (auto end = kEnds.globalMatch(first); end.hasNext();) {
    const qsizetype at = end.next().capturedEnd();
    if (metrics.horizontalAdvance(first.left(at) + ellipsis) > width) break;
    fits = at;
  }
  if (fits < 0) {
    // Not one sentence fits: the first is shown whole, cut by the edge.
    const qsizetype firstEnd = first.indexOf(kEnds);
    return firstEnd < 0 ? first + (more ? ellipsis : QString()) : first.left(firstEnd + 1) + ellipsis;
  }
  return first.left(fits) + ellipsis;
}

void StatusLine::Refit() { setText(Fitted(whole_, fontMetrics(), contentsRect().width())); }

void StatusLine::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Refit();
}

}  // namespace pluckor
