#pragma once

#include "core/base/Error.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <string_view>

namespace siops {

// The bytes of a file read whole with ordinary reads, as they stood while they were read.
//
// The code lists come from the auxiliary-tables folder, which in client/server installations is
// the server's shared folder, and an administrator updates them by copying new ones over the old
// ones. A file mapped into memory would end the module the moment such a file shrank under it or
// its share went away; a read only fails. So the file is read piece by piece into memory of the
// reader's own, and the reading is refused when the file ended early, grew, was written to or
// replaced under its name while it was read: half of an old list and half of a new one is no
// list at all.
//
// The memory is given back page by page behind a reader that goes through the bytes once, so
// that a large file never stands whole beside the dataset it fills.
//
// Raises siops::Error, naming the file, when it cannot be opened or read or changed while read.
class FileSnapshot {
public:
    // Called after each piece is read with the number of bytes read so far; tests change the
    // file there, as another program would.
    using AfterPiece = std::function<void(std::size_t bytesRead)>;

    explicit FileSnapshot(const QString& path, const AfterPiece& afterPiece = {});
    ~FileSnapshot();
    FileSnapshot(const FileSnapshot&) = delete;
    FileSnapshot& operator=(const FileSnapshot&) = delete;

    std::string_view bytes() const { return {data_, size_}; }

    // Gives back the whole pages that lie before `upTo`. No byte before `upTo` may be read again,
    // in a page given back or not: a sanitizer build reports any look at one of them.
    void giveBackBefore(const char* upTo);

private:
    void release();

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t givenBack_ = 0; // the bytes before it were given back; a whole number of pages
    std::size_t poisoned_ = 0;  // the bytes before it must not be read again
};

} // namespace siops
