/*
 * Pairs every push on the application's stack of override cursors with a pop, by object lifetime.
 * Messages are passed on to the wrapped Messages object with the wait cursor popped meanwhile.
 */
#include "ui/busy_cursor.h"

#include <QApplication>
#include <QCursor>

namespace pluckor {
namespace {

// Lifts the wait cursor for the time a message box is open.
class NormalCursor {
 public:
  NormalCursor() { QApplication::restoreOverrideCursor(); }
  ~NormalCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  NormalCursor(const NormalCursor&) = delete;
  NormalCursor& operator=(const NormalCursor&) = delete;
};

}  // namespace

BusyCursor::BusyCursor(Messages& messages) : messages_(messages) { QApplication::setOverrideCursor(Qt::WaitCursor); }

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

void BusyCursor::Inform(const std::string& text) {
  NormalCursor normal;
  messages_.Inform(text);
}

bool BusyCursor::ConfirmOkCancel(const std::string& text) {
  NormalCursor normal;
  // The answer is taken before `normal` is destroyed, so the wait cursor returns only afterwards.
  return messages_.ConfirmOkCancel(text);
}

}  // namespace pluckor
