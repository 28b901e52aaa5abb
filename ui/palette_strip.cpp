/*
 * Draws a palette as a grid of square swatches and names the one under the pointer in a tooltip.
 * SetPalette replaces the bytes and asks for a repaint. Painting, hit testing and the tooltip's
 * area share SwatchOf, so they agree at any widget size.
 */
#include "ui/palette_strip.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace pluckor {

void PaletteStrip::SetPalette(std::vector<std::uint8_t> palette) {
  palette_ = std::move(palette);
  update();
}

int PaletteStrip::Columns() const {
  // At least 1, because SwatchOf divides by it even when the palette is empty.
  return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(EntryCount())))));
}

QRect PaletteStrip::SwatchOf(int entry) const {
  const int columns = Columns();
  // Whole pixels only: 256 entries in 96 x 96 give 16 columns of side 6, and entry 17 starts at
  // (6, 6).
  const int side = std::min(width(), height()) / columns;
  return {entry % columns * side, entry / columns * side, side, side};
}

int PaletteStrip::EntryAt(QPoint point) const {
  for (int entry = 0; entry < EntryCount(); ++entry) {
    if (SwatchOf(entry).contains(point)) return entry;
  }
  return -1;
}

QString PaletteStrip::Describe(int entry) const {
  const auto byte = [&](int channel) -> int { return palette_[static_cast<std::size_t>(4 * entry + channel)]; };
  const auto hex = [](int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); };
  return QStringLiteral("Entry %1\nRGBA %2, %3, %4, %5 (%6 %7 %8 %9)")
      .arg(entry)
      .arg(byte(0))
      .arg(byte(1))
      .arg(byte(2))
      .arg(byte(3))
      .arg(hex(byte(0)), hex(byte(1)), hex(byte(2)), hex(byte(3)));
}

bool PaletteStrip::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const int entry = EntryAt(help->pos());
  if (entry < 0) {
    QToolTip::hideText();
    event->ignore();
  } else {
    // The swatch's rectangle makes the tip go away once the pointer leaves it.
    QToolTip::showText(help->globalPos(), Describe(entry), this, SwatchOf(entry));
  }
  return true;
}

void PaletteStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int entry = 0; entry < EntryCount(); ++entry) {
    const auto at = static_cast<std::size_t>(4 * entry);
    painter.fillRect(SwatchOf(entry), QColor(palette_[at], palette_[at + 1], palette_[at + 2]));
  }
}

}  // namespace pluckor
