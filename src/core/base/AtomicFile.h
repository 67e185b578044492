#pragma once

#include <QString>

#include <string_view>

namespace siops {

// Writes the bytes to a new file beside the target and puts it in the target's place only when
// every byte is on disk, so that a full disk, a lost folder or a killed process never leaves half
// a file where a whole one stood: the old file stays exactly as it was. Raises siops::Error with
// the reason when the file cannot be written.
void writeFileAtomically(const QString& path, std::string_view bytes);

} // namespace siops
