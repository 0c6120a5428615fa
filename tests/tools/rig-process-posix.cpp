/*
 * Wraps three POSIX calls for the rig tests: a forced socket receive buffer, a signal-0 probe for
 * whether a process exists, and a root check on the effective user id.
 */
#include "rig-process.h"

#include <csignal>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace rigprocess {

void forceReceiveBuffer(qintptr descriptor, int bytes)
{
    ::setsockopt(int(descriptor), SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes);
}

bool processExists(qint64 pid) { return ::kill(pid_t(pid), 0) == 0; }

bool runningAsRoot() { return ::geteuid() == 0; }

} // namespace rigprocess
