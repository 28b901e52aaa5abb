// pluckor-icon: writes the window's icon as a PNG file of the given size, so
// that the desktop's menu shows the picture the window shows.

#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "ui/window_icon.h"

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size <= 0) {
    std::fprintf(stderr, "usage: pluckor-icon SIZE FILE.png\n");
    return 2;
  }
  if (!pluckor::WindowIconImage(size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "pluckor-icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
