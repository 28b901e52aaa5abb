/*
 * Copies the pixels MakeThumbnail gives into a QImage, swapping the colour byte order on the way.
 */
#include "ui/thumbnail_image.h"

namespace pluckor {

QImage ThumbnailImage(const TextureRecord& record, int box, int largestEnlargement, ThumbnailLook look) {
  const Thumbnail thumbnail = MakeThumbnail(record, box, largestEnlargement, look);
  if (thumbnail.width == 0) return {};
  QImage image(thumbnail.width, thumbnail.height, QImage::Format_RGB32);
  for (int y = 0; y < thumbnail.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < thumbnail.width; ++x) {
      const ColourRef colour = thumbnail.Pixel(x, y);
      // ColourRef keeps red in its low byte, QRgb in bits 16 to 23: 0x332211 becomes 0xFF112233.
      line[x] = qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    }
  }
  return image;
}

}  // namespace pluckor
