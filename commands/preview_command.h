#pragma once

#include <functional>

#include "archive/scan.h"
#include "archive/texture_list.h"
#include "commands/outcome.h"
#include "texture/preview_pixels.h"
#include "texture/texture_record.h"

namespace pluckor {

// Reads the row's record (its Filesize bytes from its Offset) and hands it to
// `paint`; a record that cannot be read or painted is a failure.
Outcome PreviewRow(const TextureRow& row, const ArchiveBytes& archive,
                   const std::function<void(const TextureRecord&)>& paint);

// Reads the row's record and paints it.
Outcome PreviewRow(const TextureRow& row, const ArchiveBytes& archive, PixelSurface& surface);

}  // namespace pluckor
