#pragma once

#include "commands/messages.h"

namespace pluckor {

// Shows the wait cursor for as long as it lives, which is while one command
// runs. The command talks to the user through it: the normal cursor comes
// back while a message is open, and the wait cursor after it is answered.
class BusyCursor : public Messages {
 public:
  explicit BusyCursor(Messages& messages);
  ~BusyCursor() override;
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

  void Inform(const std::string& text) override;
  bool ConfirmOkCancel(const std::string& text) override;

 private:
  Messages& messages_;
};

}  // namespace pluckor
