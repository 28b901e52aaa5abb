/*
 * Prints notices as lines and answers every confirmation with OK, printing nothing.
 */
#include "app/console_messages.h"

#include <ostream>

namespace pluckor {

void ConsoleMessages::Inform(const std::string& text) { out_ << text << '\n'; }

bool ConsoleMessages::ConfirmOkCancel(const std::string&) { return true; }

}  // namespace pluckor
