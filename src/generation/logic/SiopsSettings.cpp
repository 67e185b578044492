/*
 * Reads and writes the generation windows' keys in the SIOPS section of the settings file, one
 * profile-file call for each direction. The key list is built in the same order for both calls,
 * and the bimonthly window alone adds VERSAO as the fifth key.
 */
#include "generation/logic/SiopsSettings.h"

#include "core/Paths.h"
#include "core/ProfileFile.h"

#include <utility>

namespace siops {

namespace {

const QString kSection = QStringLiteral("SIOPS");
const QString kEmpresa = QStringLiteral("EMPRESA");
const QString kNome = QStringLiteral("NOME");
const QString kCaminho = QStringLiteral("CAMINHO");
const QString kIbge = QStringLiteral("IBGE");
const QString kVersao = QStringLiteral("VERSAO");

} // namespace

QString SiopsSettings::path()
{
    return RETORNA_CAMINHO(QStringLiteral("D")) + QLatin1String(kSettingsFileName);
}

SiopsSettings SiopsSettings::read(const QString& path, RunKind window)
{
    std::vector<std::pair<QString, QString>> keys{{kEmpresa, {}}, {kNome, {}}, {kCaminho, {}}, {kIbge, {}}};
    if (window == RunKind::Bimestral)
        keys.emplace_back(kVersao, QString());
    const QStringList values = ProfileFile(path).readStrings(kSection, keys);
    // The values come back in key order. value(4) gives the empty text when the annual window
    // asked for no fifth key, so versao is empty for that window.
    return {values.at(0), values.at(1), values.at(2), values.at(3), values.value(4)};
}

void SiopsSettings::write(const QString& path, RunKind window) const
{
    std::vector<std::pair<QString, QString>> keys{{kEmpresa, empresa}, {kNome, nome}, {kCaminho, caminho}, {kIbge, ibge}};
    if (window == RunKind::Bimestral)
        keys.emplace_back(kVersao, versao);
    ProfileFile(path).writeStrings(kSection, keys);
}

} // namespace siops
