#pragma once

#include <iosfwd>
#include <string>

#include "commands/messages.h"

namespace pluckor {

// Prints what the window would show in a message box. The batch front end
// asks no questions: whoever ran the command has already chosen.
class ConsoleMessages : public Messages {
 public:
  explicit ConsoleMessages(std::ostream& out) : out_(out) {}

  void Inform(const std::string& text) override;
  bool ConfirmOkCancel(const std::string& text) override;

 private:
  std::ostream& out_;
};

}  // namespace pluckor
