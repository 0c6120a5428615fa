/*
 * Opens a regular file without blocking, measures an open file and seeks in it, using off_t
 * offsets.
 */
#include "file-platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace fileplat {

OpenResult openRegularFile(const char* path, std::FILE** file)
{
    *file = nullptr;
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return OpenResult::Failed;
    struct stat st {};
    // fstat on the open descriptor checks the very file that was opened, not whatever the path
    // names later.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return OpenResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return OpenResult::NotRegular;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Once the file is known to be regular, blocking is restored for the reads that follow.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return OpenResult::Failed;
    }
    *file = ::fdopen(fd, "rb");
    if (!*file) {
        ::close(fd);
        return OpenResult::Failed;
    }
    return OpenResult::Opened;
}

std::int64_t fileLength(std::FILE* file)
{
    // The position is left at the end; a caller must seek before reading again.
    if (::fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ::ftello(file);
    return end < 0 ? -1 : std::int64_t(end);
}

bool seekTo(std::FILE* file, std::uint64_t offset)
{
    return ::fseeko(file, off_t(offset), SEEK_SET) == 0;
}

} // namespace fileplat
