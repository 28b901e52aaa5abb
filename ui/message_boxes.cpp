#include "ui/message_boxes.h"

#include <QMessageBox>
#include <QStringList>
#include <algorithm>

namespace pluckor {
namespace {

// A box shows at most this many lines, each at most kLongestLine characters
// and kMostCharacters in all, so that no box outgrows the screen however
// its lines wrap; the whole text is under Show Details….
constexpr qsizetype kMostLines = 20;
constexpr qsizetype kLongestLine = 300;
constexpr qsizetype kMostCharacters = 2000;

// The text as the box shows it: the first lines, "… and N more" and the last
// line, which says what the command left as it was.
QString Shortened(const QString& text) {
  QStringList lines = text.split('\n');
  for (QString& line : lines) {
    if (line.size() > kLongestLine) line = line.left(kLongestLine - 1) + QChar(0x2026);
  }
  qsizetype characters = 0;
  for (const QString& line : lines) characters += line.size();
  if (lines.size() <= kMostLines && characters <= kMostCharacters) return lines.join('\n');

  const QString last = lines.back();
  qsizetype kept = 0;
  characters = last.size();
  while (kept < std::min(kMostLines - 2, lines.size() - 1) && characters + lines[kept].size() <= kMostCharacters) {
    characters += lines[kept++].size();
  }
  const qsizetype left = lines.size() - 1 - kept;
  lines.resize(kept);
  lines << QStringLiteral("\u2026 and %1 more").arg(left) << last;
  return lines.join('\n');
}

QMessageBox::StandardButton Show(QWidget* parent, const std::string& text, QMessageBox::StandardButtons buttons) {
  const QString whole = QString::fromStdString(text);
  const QString shown = Shortened(whole);
  QMessageBox box(QMessageBox::NoIcon, kMessageBoxTitle, shown, buttons, parent);
  if (shown != whole) box.setDetailedText(whole);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void MessageBoxes::Inform(const std::string& text) { Show(parent_, text, QMessageBox::Ok); }

bool MessageBoxes::ConfirmOkCancel(const std::string& text) {
  return Show(parent_, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

}  // namespace pluckor
