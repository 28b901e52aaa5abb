#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pluckor {

// How large an undo journal is, for the messages that tell the user.
struct JournalSize {
  std::string path;
  std::size_t commands = 0;
  std::int64_t bytes = 0;
};

// What an undo journal holds once an undo or a cut of it is done.
struct JournalLeft {
  enum class State {
    kCommands,      // it holds `size.commands` more
    kRemoved,       // it held no more and went
    kLeftEmpty,     // it holds no more, but its folder refused its removal
    kMarkedUndone,  // the entry could not be cut, so it stays marked undone
  };
  State state = State::kRemoved;
  JournalSize size;
  std::string reason;  // why the folder or the file refused, where one did
};

}  // namespace pluckor
