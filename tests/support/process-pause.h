#pragma once

#include <QtGlobal>

// Holds a child process still and lets it go on, so that a test can keep a
// program from reading its sockets for a while (a busy machine).
// process-pause-posix.cpp implements it.
namespace processpause {

bool pause(qint64 pid);
bool resume(qint64 pid);

} // namespace processpause
