#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace pluckor {

// A failure carries the file it concerns, the byte position where it was
// found (when there is one) and the reason, so that a front end can tell the
// user exactly what went wrong and where.
struct Failure {
  std::string file;
  std::optional<std::int64_t> position;
  std::string reason;

  // "CH.PAC: at byte 2052: past the end of the file (length 100)"
  std::string Describe() const;
};

class FailureError : public std::runtime_error {
 public:
  explicit FailureError(Failure failure);
  const Failure& failure() const { return failure_; }

 private:
  Failure failure_;
};

}  // namespace pluckor
