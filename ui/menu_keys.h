#pragma once

class QMenuBar;

namespace pluckor {

// Lets the keyboard into `bar` as a desktop's menu bar lets it: a lone Alt,
// or F10, highlights its first item, the arrows move along it and open a
// menu, Enter chooses and Esc goes back to the control that had the focus.
// Alt with an item's underlined letter chooses that item from anywhere in
// the window, whatever the style the window runs in.
void LetKeysIntoMenuBar(QMenuBar& bar);

}  // namespace pluckor
