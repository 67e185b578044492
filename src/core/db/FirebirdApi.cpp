#include "core/db/FirebirdApi.h"

#include <algorithm>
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

std::intptr_t errorCode(Firebird::IStatus* status)
{
    const ISC_STATUS* vector = status->getErrors();
    return vector[0] == isc_arg_gds ? vector[1] : 0;
}

bool meansLostAttachment(std::intptr_t engineCode)
{
    static constexpr std::array<std::intptr_t, 8> lost{isc_network_error, isc_net_read_err,      isc_net_write_err,
                                                       isc_conn_lost,     isc_lost_db_connection, isc_shutdown,
                                                       isc_att_shutdown,  isc_bad_db_handle};
    return std::find(lost.begin(), lost.end(), engineCode) != lost.end();
}

} // namespace siops::fb

// The client library and its embedded engine keep process-wide caches (character-set
// converters, the big numbers of the login handshake) until the process ends. Sanitizer
// builds consult this hook, and only they: the leak report leaves those caches out.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfbclient.so\nleak:libEngine12.so\nleak:libtommath.so\n";
}
