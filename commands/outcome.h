#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archive/failure.h"

namespace pluckor {

// How a command ended, and what to tell the user: the command's own first
// line where it has one ("Textures extracted!", "Error!", "Import file is
// incorrect size"), one line per failure, what a failure left as it was, and
// notes on what the command did (rows written, the journal's size, renamed
// files). `message` is all of it, one per line, formatted once here; each
// front end shows it as it shows things.
struct Outcome {
  enum class Kind { kCompleted, kCancelled, kFailed };

  Kind kind = Kind::kCompleted;
  std::string headline;
  std::vector<Failure> failures;
  std::string closing;
  std::vector<std::string> notes;
  std::string message;

  static Outcome Completed(std::string headline = {}, std::vector<std::string> notes = {});
  static Outcome Cancelled(std::string headline = {}, std::vector<std::string> notes = {});
  static Outcome Failed(std::vector<Failure> failures, std::string headline = {}, std::string closing = {});
  static Outcome Failed(const FailureError& error, std::string headline = {});
  // A command that refuses to run for a reason that concerns no file, such
  // as an alpha value out of range.
  static Outcome Refused(std::string reason);

  bool failed() const { return kind == Kind::kFailed; }
};

// The user's line for one failure: where it is and why.
std::string FailureLine(const Failure& failure);

// The outcome with `advice` after the line of each failure of `kind`: what
// one front end tells its user to do about it, in its own words.
Outcome WithAdvice(Outcome outcome, FailureKind kind, const std::string& advice);

// Runs the body of one command. A FailureError that escapes it becomes the
// command's failed outcome, with `failureHeadline` as its first line.
Outcome RunCommand(const std::function<Outcome()>& body, const std::string& failureHeadline = {});

}  // namespace pluckor
