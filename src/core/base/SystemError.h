#pragma once

#include <QString>

namespace siops {

// The reason of a failed system call, for a message the user reads: the module's users read
// Portuguese whatever language the machine's own messages are in.
QString systemErrorText(int error);

// The message of a file that could not be created, with the system's reason.
QString cannotCreateFileText(const QString& path, int error);

} // namespace siops
