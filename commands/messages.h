#pragma once

#include <string>

namespace pluckor {

// How a command talks to the user: the window shows modal message boxes, the
// batch front end prints. Every call waits until the user has answered.
class Messages {
 public:
  virtual ~Messages() = default;

  virtual void Inform(const std::string& text) = 0;
  // True for OK, false for Cancel.
  virtual bool ConfirmOkCancel(const std::string& text) = 0;
  // Called between rows of a long command, `done` of `total` rows finished.
  // False asks the command to stop before its next row.
  virtual bool Progress(int /*done*/, int /*total*/) { return true; }
};

}  // namespace pluckor
