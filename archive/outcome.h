#pragma once

#include <string>
#include <vector>

#include "archive/failure.h"

namespace pluckor {

// How a command ended. A failed command carries what failed, each failure
// naming its file, position and reason, and the message for the user is
// formatted from them once, here: the command's own first line where it has
// one ("Error!", "Import file is incorrect size"), one line per failure, then
// what the failure left as it was.
struct Outcome {
  enum class Kind { kCompleted, kCancelled, kFailed };

  Kind kind = Kind::kCompleted;
  std::string headline;
  std::vector<Failure> failures;
  std::string closing;
  std::string message;  // headline, failures and closing, one per line

  static Outcome Completed() { return {}; }
  static Outcome Cancelled() { return {Kind::kCancelled, {}, {}, {}, {}}; }
  static Outcome Failed(std::vector<Failure> failures, std::string headline = {}, std::string closing = {});
  static Outcome Failed(const FailureError& error, std::string headline = {});
  // A command that refuses to run for a reason that concerns no file, such
  // as an alpha value out of range.
  static Outcome Refused(std::string reason);

  bool failed() const { return kind == Kind::kFailed; }
};

}  // namespace pluckor
