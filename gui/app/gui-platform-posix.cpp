#include "gui-platform.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace guiplatform {

bool openAppendNoFollow(const QString& path, QFile& file, QString* why)
{
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QByteArray native = path.toLocal8Bit();
    // Non-blocking: opening a FIFO for writing would otherwise wait for a reader.
    const int fd =
        ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        // O_NOFOLLOW's refusal, or a FIFO without a reader.
        if (errno == ELOOP)
            return fail(QStringLiteral("a symbolic link"));
        if (errno == ENXIO)
            return fail(QStringLiteral("not a regular file"));
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("not a regular file"));
    }
    // Writes to a regular file do not block; the flag is dropped all the same.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (file.open(fd, QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return fail(file.errorString());
}

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return ::lstat(path.toLocal8Bit().constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace guiplatform
