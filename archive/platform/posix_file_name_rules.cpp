/*
 * Refuses both kinds of slash, and takes names differing in case as distinct.
 */
#include "archive/file_name_rules.h"

namespace pluckor {

bool FileNameMayHold(char c) { return c != '/' && c != '\\'; }

bool FileNamesIgnoreCase() { return false; }

}  // namespace pluckor
