#pragma once

// What the window program takes from the operating system, behind one narrow
// interface so that each platform has its own implementation file.

#include <QString>
#include <QtGlobal>

namespace platform {

// Name of the platform, for log lines that mention it.
const char* name();

// Sets SO_BROADCAST on a native socket descriptor. Returns 0 on success, or the
// platform's error code.
int setSocketBroadcast(qintptr descriptor);

// Opens a file for appending without following a symbolic link in its last
// path component, creating it when absent. Returns a descriptor or -1.
int openAppendNoFollow(const QString& path);

} // namespace platform
