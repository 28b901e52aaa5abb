#pragma once

#include <QString>
#include <QStringList>

namespace pluckor {

// Opens `files` (names in the working folder) in the modder's editor: the
// command in the environment variable PLUCKOR_EDITOR when it is set, started
// without a shell with the files' paths after its own arguments (the
// command is split as QProcess::splitCommand splits it: at spaces, with
// double quotes around an argument that holds one); otherwise the desktop's
// default application for each file. Returns what went wrong, or an empty
// text when the editor started.
QString OpenInEditor(const QStringList& files);

}  // namespace pluckor
