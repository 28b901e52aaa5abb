#pragma once

#include <QObject>
#include <functional>

#include "commands/messages.h"
#include "commands/outcome.h"

class QWidget;

namespace pluckor {

// Runs the window's commands one after the other on its one thread, under
// the wait cursor and with a progress dialog once a command takes long.
// Whether a command is running is its own state, not the cursor's: the
// watch and the archive watcher wait for `idle` before they touch the
// archive a command may be writing.
class CommandRunner : public QObject {
  Q_OBJECT

 public:
  // Hands the commands' messages to `messages`, over `window`; both must
  // outlive the runner.
  CommandRunner(Messages& messages, QWidget* window);

  // Runs `command` and returns how it ended; a command that runs out of
  // memory is stopped and refused. A command may run another from within.
  Outcome Execute(const std::function<Outcome(Messages&)>& command);
  bool running() const { return depth_ > 0; }
  Messages& messages() const { return messages_; }

 signals:
  // The last running command has ended.
  void idle();

 private:
  Messages& messages_;
  QWidget* window_;
  int depth_ = 0;
};

}  // namespace pluckor
