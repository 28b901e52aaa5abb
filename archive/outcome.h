#pragma once

#include <string>
#include <utility>

namespace pluckor {

// How a command ended. A failed command carries the message for the user:
// what failed, where and why.
struct Outcome {
  enum class Kind { kCompleted, kCancelled, kFailed };

  Kind kind = Kind::kCompleted;
  std::string message;

  static Outcome Completed() { return {}; }
  static Outcome Cancelled() { return {Kind::kCancelled, {}}; }
  static Outcome Failed(std::string message) { return {Kind::kFailed, std::move(message)}; }

  bool failed() const { return kind == Kind::kFailed; }
};

}  // namespace pluckor
