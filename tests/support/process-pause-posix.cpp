/*
 * Sends SIGSTOP or SIGCONT to one process; pids of zero or less, which kill would apply to process
 * groups, are refused unsent.
 */
#include "process-pause.h"

#include <csignal>
#include <sys/types.h>

namespace processpause {

bool pause(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), SIGSTOP) == 0; }

bool resume(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), SIGCONT) == 0; }

} // namespace processpause
