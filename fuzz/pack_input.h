#pragma once

#include <string>

// How fuzz_pack reads its input. When byte 0 is even, the rest is the
// texture pack's zip file. When it is odd, the rest is the text of pack.json,
// a zero byte, then one PNG file, which the target zips (the PNG as
// kPackInputPng) so that the manifest and the picture are reached past the
// zip's own checks.
namespace pluckor::fuzz {

inline const std::string kPackInputPng = "texture.png";

}  // namespace pluckor::fuzz
