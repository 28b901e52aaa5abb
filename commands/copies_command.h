#pragma once

#include <string>
#include <vector>

#include "commands/list_command.h"
#include "texture/record_copies.h"

namespace pluckor {

// pluckor-cli copies: one line per group of copies (see FindCopies) among
// the rows of `archives`, groups in list order, each row as
// "ARCHIVE:ROW:NAME", tab-separated: "CH.PAC:3:0_face\tCH2.PAC:1:0_face\n".
// `names` are the archives' names as the lines give them.
ListedText CopiesText(const std::vector<ListedArchive>& archives, const std::vector<std::string>& names);

}  // namespace pluckor
