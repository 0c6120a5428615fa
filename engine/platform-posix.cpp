#include "platform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>

namespace platform {

const char* name() { return "Linux"; }

int setSocketBroadcast(qintptr descriptor)
{
    int on = 1;
    if (::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) < 0)
        return errno;
    return 0;
}

int openAppendNoFollow(const QString& path)
{
    const QByteArray native = path.toLocal8Bit();
    return ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
}

} // namespace platform
