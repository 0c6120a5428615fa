#pragma once

// The file operations of the utility that need more than the C library:
// file-platform-posix.cpp implements them; another platform's file can sit
// beside it.

#include <cstdint>
#include <cstdio>

namespace fileplat {

enum class OpenResult { Opened, Failed, NotRegular };

// Opens a regular file for reading as raw bytes without ever waiting: a FIFO,
// a device or a directory is refused (NotRegular) before anything is read.
OpenResult openRegularFile(const char* path, std::FILE** file);

// Length of an open file in bytes, or -1.
std::int64_t fileLength(std::FILE* file);

// Moves to a byte offset from the start; false on failure.
bool seekTo(std::FILE* file, std::uint64_t offset);

} // namespace fileplat
