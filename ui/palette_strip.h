#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

namespace pluckor {

// The palette of the previewed texture as a square of swatches, 16 x 16 for
// 256 colours and 4 x 4 for 16. Hovering a swatch names its index and its
// red, green, blue and alpha bytes.
class PaletteStrip : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  // Four bytes per entry: red, green, blue, alpha. Empty shows no swatch.
  void SetPalette(std::vector<std::uint8_t> palette);
  int EntryCount() const { return static_cast<int>(palette_.size() / 4); }
  // The entry whose swatch holds `point`, or -1.
  int EntryAt(QPoint point) const;
  QRect SwatchOf(int entry) const;
  QString Describe(int entry) const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int Columns() const;

  std::vector<std::uint8_t> palette_;
};

}  // namespace pluckor
