#pragma once

#include <QImage>

#include "archive/archive_bytes.h"
#include "archive/texture_list.h"

namespace pluckor {

// The row's texture at its own size (at most the preview's largest side), as
// the preview paints it; a null image when its record cannot be painted.
QImage TextureImage(const ArchiveBytes& archive, const TextureRow& row);

}  // namespace pluckor
