// pluckor: opens the texture window on the archives of the working folder.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <new>

#include "ui/main_window.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  pluckor::MainWindow window;
  window.show();
  try {
    return QApplication::exec();
  } catch (const std::bad_alloc&) {
    constexpr const char* kOutOfMemory =
        "Out of memory: the command was stopped and the program ends. Undo takes back an in-place write it had begun.";
    std::fprintf(stderr, "pluckor: %s\n", kOutOfMemory);
    QMessageBox::critical(nullptr, window.windowTitle(), kOutOfMemory);
    return 1;
  }
}
