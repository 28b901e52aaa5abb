#include "app/settings_place.h"

namespace pluckor {

// Qt's own place: ~/.config/pluckor/pluckor.conf.
void ChooseSettingsPlace() {}

}  // namespace pluckor
