#include "ui/texture_image.h"

#include <algorithm>

#include "archive/failure.h"
#include "texture/texture_record.h"
#include "ui/preview_pane.h"

namespace pluckor {

QImage ImageOf(const Thumbnail& thumbnail) {
  QImage image(thumbnail.width, thumbnail.height, QImage::Format_RGB32);
  for (int y = 0; y < thumbnail.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < thumbnail.width; ++x) {
      const ColourRef colour = thumbnail.Pixel(x, y);
      line[x] = qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    }
  }
  return image;
}

QImage TextureImage(const ArchiveBytes& archive, const TextureRow& row) {
  // A box as large as the longer side shows every pixel once.
  const int side = std::clamp(std::max(row.width, row.height), 1, PreviewPane::kLargestSide);
  try {
    const Thumbnail picture = MakeThumbnail(TextureRecord::Read(archive, row), side, 1);
    return picture.width > 0 ? ImageOf(picture) : QImage();
  } catch (const FailureError&) {
    return {};
  }
}

}  // namespace pluckor
