// pluckor [FOLDER]: opens the texture window on the archives of FOLDER, or
// of the working folder; started without FOLDER where there is no archive,
// in the folder it worked in last.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>
#include <cstdio>
#include <new>

#include "app/settings_place.h"
#include "app/version.h"
#include "ui/main_window.h"

namespace {

int UsageError(const QString& text) {
  std::fprintf(stderr, "pluckor: %s\n", qPrintable(text));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setOrganizationName("pluckor");
  QCoreApplication::setApplicationName("pluckor");
  QCoreApplication::setApplicationVersion(pluckor::kVersion);
  QCommandLineParser parser;
  parser.setApplicationDescription("Lists, previews, exports and imports the textures of CH.PAC and CH2.PAC.");
  const QCommandLineOption help = parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("FOLDER", "The folder that holds the archives; the working folder by default.",
                               "[FOLDER]");

  // --help and --version are answered before the window system starts, so
  // that they need no display. Errors wait until Qt has taken its own
  // options (-platform, -style, ...).
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  parser.parse(arguments);
  // Printed as --help is: Qt's showVersion() opens a message box instead in
  // a Windows program without a console.
  if (parser.isSet("version")) {
    std::printf("pluckor %s\n", pluckor::kVersion);
    return 0;
  }
  if (parser.isSet(help)) {
    std::fputs(qPrintable(parser.helpText().replace("<executable_name>", "pluckor")), stdout);
    return 0;
  }

  QApplication application(argc, argv);
  pluckor::ChooseSettingsPlace();
  if (!parser.parse(QApplication::arguments())) return UsageError(parser.errorText());
  const QStringList folders = parser.positionalArguments();
  if (folders.size() > 1) return UsageError("one FOLDER at most");
  if (!folders.isEmpty() && !QDir::setCurrent(folders.front())) {
    return UsageError("cannot open the folder " + folders.front());
  }
  if (folders.isEmpty() && !pluckor::HoldsAnArchive(QDir::currentPath())) {
    const QString last = pluckor::MainWindow::LastFolder();
    if (!last.isEmpty()) QDir::setCurrent(last);
  }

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
