#pragma once

#include "core/base/Error.h"

#include <QString>

#include <string_view>

namespace siops {

// Writes the bytes to a new file beside the target and puts it in the target's place only when
// every byte is on disk, so that a full disk, a lost folder or a killed process never leaves half
// a file where a whole one stood: the old file stays exactly as it was. The folder itself is
// synced after the swap, so the new name survives a power cut too.
//
// The target behaves as on the product family's platform: a read-only file is refused, not
// replaced; a symbolic link keeps its place and the file it names gets the bytes. A device, a
// pipe or a socket under the name, or at the end of its links, is refused and stays as it is, and
// so are links that go round in a loop and lead to no file. A folder that allows no new file
// fails the write; the old file is never overwritten in place.
// The new file's name is short whatever the target's name, and the files left behind by a save
// of the same target that was killed are removed by the next save, never one a running save
// still writes.
//
// Raises siops::Error with the reason when the file cannot be written, and CannotCreateFile
// when no file can be made to stand under the name at all (a folder that is not there, a folder
// the user may not add files to, a disk that only allows reading, a special file or a loop of
// links in the target's place): nothing was written then, and the target was never touched. A
// failure once the new file exists, and an old file that may not be replaced, raise a plain
// siops::Error.
class CannotCreateFile : public Error {
public:
    using Error::Error;
};

void writeFileAtomically(const QString& path, std::string_view bytes);

} // namespace siops
