#pragma once

#include <string>
#include <vector>

#include "texture/messages.h"

namespace pluckor::test_support {

// Keeps every message a command shows and answers questions with `answer`.
class RecordingMessages : public Messages {
 public:
  void Inform(const std::string& text) override { informed.push_back(text); }
  bool ConfirmOkCancel(const std::string& text) override {
    asked.push_back(text);
    return answer;
  }

  std::vector<std::string> informed;
  std::vector<std::string> asked;
  bool answer = true;
};

}  // namespace pluckor::test_support
