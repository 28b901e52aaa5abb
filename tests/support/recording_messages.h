#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands/messages.h"
#include "commands/outcome.h"

namespace pluckor::test_support {

// Keeps every message a command shows and answers questions with `answer`.
class RecordingMessages : public Messages {
 public:
  void Inform(const std::string& text) override {
    informed.push_back(text);
    Shown(text);
  }
  bool ConfirmOkCancel(const std::string& text) override {
    asked.push_back(text);
    Shown(text);
    return answer;
  }

  std::vector<std::string> informed;
  std::vector<std::string> asked;
  // Messages and questions together, in the order they came.
  std::vector<std::string> texts;
  bool answer = true;
  // Runs while a message or question would be open on the screen.
  std::function<void(const std::string&)> whileOpen;

 protected:
  virtual void Shown(const std::string& text) {
    texts.push_back(text);
    if (whileOpen) whileOpen(text);
  }
};

// Shows what a command did, as a front end does once it has ended: the
// message of a command that did not fail goes to `messages`; a failure stays
// in the outcome, for the test to read.
inline Outcome Shown(Messages& messages, Outcome outcome) {
  if (!outcome.failed() && !outcome.message.empty()) messages.Inform(outcome.message);
  return outcome;
}

}  // namespace pluckor::test_support
