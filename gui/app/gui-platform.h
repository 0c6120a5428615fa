#pragma once

// What the window takes from the operating system beyond Qt and the engine:
// gui-platform-posix.cpp implements it; another platform's file can sit beside it.

#include <QString>

class QFile;

namespace guiplatform {

// Opens `file` on `path` for appending text, creating the file when absent,
// without following a symbolic link in the path's last component. False when
// it could not be opened; nothing is left open then.
bool openAppendNoFollow(const QString& path, QFile& file);

} // namespace guiplatform
