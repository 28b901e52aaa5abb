#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/scan.h"
#include "archive/texture_list.h"
#include "commands/messages.h"
#include "commands/outcome.h"
#include "texture/image_format.h"
#include "texture/texture_record.h"

namespace pluckor {

// All Textures visits rows with a 16-bit counter, so it serves this many rows.
constexpr int kMaxExportAllRows = 32766;

// Writes one file of `format` for each of `rows` (numbered from 1, the
// front end's selection) into `folder` (the working
// folder when empty), named by RowFileNames, then says "Textures
// extracted!" and how many files it wrote where. Progress between rows may
// stop it; files written stay.
Outcome ExportSelected(const TextureList& list, const std::vector<int>& rows, const ArchiveBytes& archive,
                       Messages& messages, ImageFormat format = ImageFormat::kBmp, const std::string& folder = {});

// Asks first, then writes one file per row, selected or not, up to
// kMaxExportAllRows.
Outcome ExportAll(const TextureList& list, const ArchiveBytes& archive, Messages& messages,
                  ImageFormat format = ImageFormat::kBmp, const std::string& folder = {});

// One file per row, however many: the batch front end's export without
// rows, which neither asks nor counts with the window's 16-bit counter.
Outcome ExportEveryRow(const TextureList& list, const ArchiveBytes& archive, Messages& messages,
                       ImageFormat format = ImageFormat::kBmp, const std::string& folder = {});

}  // namespace pluckor
