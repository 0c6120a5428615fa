#include "gui-platform.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace guiplatform {

bool openAppendNoFollow(const QString& path, QFile& file)
{
    const QByteArray native = path.toLocal8Bit();
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (file.open(fd, QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

} // namespace guiplatform
