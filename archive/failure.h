#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace pluckor {

// What kind of fault a failure is, where a command words it or acts on it
// differently from the rest.
enum class FailureKind {
  kOther,
  // A file is cut short or too long for what it says, and nothing else is
  // wrong with it.
  kLength,
  // The archive is no longer the file that was listed.
  kChangedOnDisk,
  // An undo journal is damaged; nothing was written, and it is kept as it is.
  kJournalDamaged,
  // A texture pack's PNG file gives another record than its manifest
  // promises: the pack is damaged, or its PNG files were edited.
  kPackEdited,
};

// A failure carries the file it concerns, the byte position where it was
// found (when there is one), the row it concerns (when there is one) and the
// reason, so that a front end can tell the user exactly what went wrong and
// where.
struct Failure {
  Failure() = default;
  Failure(std::string file, std::optional<std::int64_t> position, std::string reason, std::string row = {},
          FailureKind kind = FailureKind::kOther)
      : file(std::move(file)), position(position), reason(std::move(reason)), row(std::move(row)), kind(kind) {}

  std::string file;
  std::optional<std::int64_t> position;
  std::string reason;
  std::string row;  // the row's text
  FailureKind kind = FailureKind::kOther;

  // "CH.PAC: at byte 2052: row 3_face: past the end of the file (length 100)"
  std::string Describe() const;
};

// The one exception of the tree: every layer below the commands throws it,
// and every command turns it into its outcome.
class FailureError : public std::runtime_error {
 public:
  explicit FailureError(Failure failure);
  const Failure& failure() const { return failure_; }

 private:
  Failure failure_;
};

// A failure that concerns no file yet, such as a picture read from bytes;
// whoever knows the file's name adds it.
inline FailureError Refusal(std::string reason, FailureKind kind = FailureKind::kOther) {
  return FailureError({{}, std::nullopt, std::move(reason), {}, kind});
}

}  // namespace pluckor
