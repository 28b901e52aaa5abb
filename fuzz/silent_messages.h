#pragma once

#include <string>

#include "commands/messages.h"

namespace pluckor::fuzz {

// Shows nothing and answers every question with OK, as a user would who
// wants every command to run to its end.
class SilentMessages : public Messages {
 public:
  void Inform(const std::string&) override {}
  bool ConfirmOkCancel(const std::string&) override { return true; }
};

}  // namespace pluckor::fuzz
