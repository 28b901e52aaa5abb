#include <QCoreApplication>
#include <QSettings>

#include "app/settings_place.h"

namespace pluckor {

// Beside the programs (pluckor\pluckor.ini in their folder) rather than in
// the registry, so that the unzipped folder is all there is of Pluckor and
// deleting it leaves nothing behind; the installer puts the programs into
// the user's own folder, where they may write too.
void ChooseSettingsPlace() {
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::applicationDirPath());
}

}  // namespace pluckor
