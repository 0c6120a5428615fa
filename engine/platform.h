#pragma once

// What the engine takes from the operating system, behind one narrow
// interface so that each platform has its own implementation file.

#include <QtGlobal>

namespace platform {

// Name of the platform, for log lines that mention it.
const char* name();

// Sets SO_BROADCAST on a native socket descriptor. Returns 0 on success, or the
// platform's error code.
int setSocketBroadcast(qintptr descriptor);

} // namespace platform
