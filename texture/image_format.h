#pragma once

#include <string>

namespace pluckor {

// The kind of file that the export writes and the import reads back.
enum class ImageFormat { kBmp, kPng };

// ".bmp" or ".png", as the files of the rows are named.
inline std::string FileExtension(ImageFormat format) { return format == ImageFormat::kPng ? ".png" : ".bmp"; }

}  // namespace pluckor
