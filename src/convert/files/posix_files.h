// The system calls the file code uses where the platform has them (device and inode identity,
// opening without following links, advisory locks); elsewhere it falls back to std::filesystem.
#pragma once

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#define ZARBEX_POSIX_FILES 1
#endif
