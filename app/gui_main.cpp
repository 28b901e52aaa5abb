// pluckor: opens the texture window on the archives of the working folder.

#include <QApplication>

#include "ui/main_window.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  pluckor::MainWindow window;
  window.show();
  return QApplication::exec();
}
