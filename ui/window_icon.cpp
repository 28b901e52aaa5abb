/*
 * Draws the window icon pixel by pixel as palette indexes, a black border around four checkered
 * quarters, and packs two sizes of it into a QIcon.
 */
#include "ui/window_icon.h"

#include <QPixmap>
#include <array>

namespace pluckor {
namespace {

// The 16 standard colours, black to white.
const QList<QRgb> kStandardColours = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

constexpr int kBlack = 0;
// Light and dark colour of each quarter: top left, top right, bottom left,
// bottom right.
constexpr std::array<std::array<int, 2>, 4> kQuarterColours = {{{9, 1}, {11, 3}, {10, 2}, {14, 4}}};

}  // namespace

QImage WindowIconImage(int size) {
  QImage image(size, size, QImage::Format_Indexed8);
  // Set before the drawing, because setPixel rejects an index outside the colour table.
  image.setColorTable(kStandardColours);
  const int half = size / 2;
  // The tile is 8 cells wide, so size must be at least 8 or the divisions below are by zero.
  const int cell = size / 8;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool border = x == 0 || y == 0 || x == size - 1 || y == size - 1;
      const auto& quarter = kQuarterColours[static_cast<std::size_t>((y >= half) * 2 + (x >= half))];
      // At size 32 a cell is 4 pixels: (20, 5) lies in the top right quarter, cell 5, 1, whose
      // even sum picks the light colour, 11.
      const int index = border ? kBlack : quarter[static_cast<std::size_t>((x / cell + y / cell) % 2)];
      image.setPixel(x, y, static_cast<uint>(index));
    }
  }
  return image;
}

QIcon WindowIcon() {
  QIcon icon;
  for (int size : {32, 16}) icon.addPixmap(QPixmap::fromImage(WindowIconImage(size)));
  return icon;
}

}  // namespace pluckor
