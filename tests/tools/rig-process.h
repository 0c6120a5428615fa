#pragma once

#include <QtGlobal>

// What the rig tests take from the operating system beyond Qt:
// rig-process-posix.cpp implements it.
namespace rigprocess {

// Raises a socket's receive buffer to `bytes`, past the system's usual cap
// where the process may (as root).
void forceReceiveBuffer(qintptr descriptor, int bytes);

// Whether a process with this id still exists.
bool processExists(qint64 pid);

bool runningAsRoot();

} // namespace rigprocess
