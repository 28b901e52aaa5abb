#include "ui/texture_image.h"

#include <algorithm>

#include "archive/failure.h"
#include "texture/texture_record.h"
#include "ui/preview_pane.h"
#include "ui/thumbnail_image.h"

namespace pluckor {

QImage TextureImage(const ArchiveBytes& archive, const TextureRow& row) {
  // A box as large as the longer side shows every pixel once.
  const int side = std::clamp(std::max(row.width, row.height), 1, PreviewPane::kLargestSide);
  try {
    return ThumbnailImage(TextureRecord::Read(archive, row), side, 1);
  } catch (const FailureError&) {
    return {};
  }
}

}  // namespace pluckor
