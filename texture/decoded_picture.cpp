/*
 * Words the mismatch as a predicate without a subject, so that a file name can be put before it.
 */
#include "texture/decoded_picture.h"

namespace pluckor {

std::string SizeMismatch(std::int64_t width, std::int64_t height, std::int64_t textureWidth,
                         std::int64_t textureHeight) {
  return "is " + std::to_string(width) + " × " + std::to_string(height) + ", but the texture is " +
         std::to_string(textureWidth) + " × " + std::to_string(textureHeight);
}

}  // namespace pluckor
