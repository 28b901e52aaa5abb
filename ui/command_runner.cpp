#include "ui/command_runner.h"

#include <QWidget>
#include <new>

#include "ui/busy_cursor.h"
#include "ui/command_progress.h"

namespace pluckor {

CommandRunner::CommandRunner(Messages& messages, QWidget* window)
    : QObject(window), messages_(messages), window_(window) {}

Outcome CommandRunner::Execute(const std::function<Outcome(Messages&)>& command) {
  struct Running {
    CommandRunner& runner;
    explicit Running(CommandRunner& r) : runner(r) { ++runner.depth_; }
    ~Running() {
      if (--runner.depth_ == 0) emit runner.idle();
    }
  } running(*this);
  BusyCursor busy(messages_);
  CommandProgress progress(busy, window_);
  try {
    // Below the window, a changed archive names no window command.
    return WithAdvice(command(progress), FailureKind::kChangedOnDisk, "pick Get Textures again");
  } catch (const std::bad_alloc&) {
    // A hostile file can ask for more memory than there is; the window
    // outlives the command that asked.
    return Outcome::Refused("Out of memory: the command was stopped. Undo takes back an in-place write it had begun.");
  }
}

}  // namespace pluckor
