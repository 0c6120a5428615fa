/*
 * Gives the engine its platform name for log lines and turns on broadcast for a native socket
 * descriptor.
 */
#include "platform.h"

#include <cerrno>
#include <sys/socket.h>

namespace platform {

const char* name() { return "Linux"; }

int setSocketBroadcast(qintptr descriptor)
{
    int on = 1;
    // setsockopt reports failure with a negative result and leaves the cause in errno, which is
    // returned as the error code.
    if (::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) < 0)
        return errno;
    return 0;
}

} // namespace platform
