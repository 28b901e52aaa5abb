/*
 * Builds absolute paths, then either starts one editor process with all of them or asks the
 * desktop to open them one by one.
 */
#include "ui/editor_launch.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace pluckor {

QString OpenInEditor(const QStringList& files) {
  QStringList paths;
  for (const QString& file : files) paths << QDir::current().absoluteFilePath(file);
  const QString editor = qEnvironmentVariable("PLUCKOR_EDITOR");
  if (!editor.trimmed().isEmpty()) {
    // `edit -n` becomes program `edit` with arguments `-n` and then the paths.
    QStringList arguments = QProcess::splitCommand(editor);
    const QString program = arguments.takeFirst();
    if (!QProcess::startDetached(program, arguments + paths, QDir::currentPath())) {
      return "Cannot start the editor \"" + program + "\" that PLUCKOR_EDITOR names";
    }
    return {};
  }
  for (const QString& path : paths) {
    // The first failure ends the loop; files before it have already been handed over.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
      return "No application opens " + QDir::toNativeSeparators(path) + "; set PLUCKOR_EDITOR to your editor's command";
    }
  }
  return {};
}

}  // namespace pluckor
