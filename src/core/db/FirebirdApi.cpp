#include "core/db/FirebirdApi.h"

#include <array>

namespace siops::fb {

Firebird::IMaster* master()
{
    static Firebird::IMaster* const instance = Firebird::fb_get_master_interface();
    return instance;
}

Firebird::IUtil* util()
{
    return master()->getUtilInterface();
}

QString formatStatus(Firebird::IStatus* status)
{
    std::array<char, 4096> text{};
    util()->formatStatus(text.data(), static_cast<unsigned>(text.size()), status);
    // File names in the messages are the system's own (UTF-8) bytes.
    return QString::fromLocal8Bit(text.data()).trimmed();
}

} // namespace siops::fb
