#pragma once

// Where the window keeps what it remembers between runs (QSettings), one
// implementation per system. Called once the application object exists and
// before anything reads a setting.
namespace pluckor {

void ChooseSettingsPlace();

}  // namespace pluckor
