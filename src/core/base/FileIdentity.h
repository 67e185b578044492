#pragma once

#include <sys/stat.h>

namespace siops {

// Whether two statuses are of one file: the same file system and the same file on it, whatever
// names lead there.
inline bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace siops
