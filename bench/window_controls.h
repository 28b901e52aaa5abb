#pragma once

#include <QWidget>
#include <stdexcept>
#include <string>

namespace pluckor::bench {

// The control of `window` called `name`; a window without one cannot be
// measured.
template <typename Control>
Control* FindControl(const QWidget& window, const char* name) {
  auto* control = window.findChild<Control*>(name);
  if (!control) throw std::runtime_error(std::string("the window has no ") + name);
  return control;
}

}  // namespace pluckor::bench
