#pragma once

#include <QImage>

#include "texture/texture_record.h"
#include "texture/thumbnail.h"

namespace pluckor {

// The thumbnail of `record` (see MakeThumbnail) as an image; a null image
// for a record of another colour count. Throws FailureError as
// MakeThumbnail does.
QImage ThumbnailImage(const TextureRecord& record, int box, int largestEnlargement,
                      ThumbnailLook look = ThumbnailLook::kColours);

}  // namespace pluckor
