#pragma once

// What the window takes from the operating system beyond Qt and the engine:
// gui-platform-posix.cpp implements it; another platform's file can sit beside it.

#include <QString>

class QFile;

namespace guiplatform {

// Opens `file` on `path` for appending text, creating the file when absent.
// Only a regular file is taken: a symbolic link in the path's last component
// is not followed, and anything else (a FIFO, a device) is refused without
// waiting for it. False when it could not be opened, with the reason in
// `why` when given; nothing is left open then.
bool openAppendNoFollow(const QString& path, QFile& file, QString* why = nullptr);

// Whether `path` names a regular file itself (not through a symbolic link).
bool isRegularFile(const QString& path);

} // namespace guiplatform
