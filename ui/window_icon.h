#pragma once

#include <QIcon>
#include <QImage>

namespace pluckor {

// The window's icon, a tile of checkered texture in four colours, drawn in
// the 16 standard colours at `size` x `size` pixels.
QImage WindowIconImage(int size);

// The icon in its two sizes, 32 x 32 and 16 x 16.
QIcon WindowIcon();

}  // namespace pluckor
