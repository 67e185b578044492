#include "core/TestaBaseDados.h"

#include "core/Paths.h"
#include "core/base/Error.h"
#include "core/db/Connection.h"
#include "core/db/ProductLogin.h"

namespace siops {
namespace {

// "D" becomes "B", "DA" becomes "BA": the database location beside the data folder.
QString databaseCode(QString code)
{
    const qsizetype at = code.indexOf(u'D');
    if (at >= 0)
        code[at] = u'B';
    return code;
}

} // namespace

bool TESTA_BASE_DADOS(const QString& fileName, const QString& code, QString* reason)
{
    const QString path = RETORNA_CAMINHO(databaseCode(code)) + fileName;
    Connection probe;
    probe.params() = productLogin(path);
    try {
        probe.connect();
        probe.disconnect();
        return true;
    } catch (const Error& error) {
        if (reason)
            *reason = error.text();
        return false; // the probe's destructor drops whatever was left
    }
}

} // namespace siops
