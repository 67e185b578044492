/*
 * Builds a throwaway installation. The constructor writes QORA.INI into the temporary folder and
 * points the executable folder there, and the destructor clears that setting. databasePath and
 * createEmptyDatabase derive and make the yearly databases.
 */
#include "ScratchInstallation.h"

#include "ScratchDatabase.h"
#include "core/Paths.h"

#include <QDir>
#include <QFile>

namespace siops::testing {

ScratchInstallation::ScratchInstallation(const QString& ano)
{
    QFile ini(root() + QStringLiteral("QORA.INI"));
    ini.open(QIODevice::WriteOnly);
    // %1 takes ano and %2 takes root(); the lines end in CRLF and are written in the local 8-bit
    // encoding.
    ini.write(QStringLiteral("[QORA]\r\nAno=%1\r\nCaminho_Base_Dados=%2\r\n").arg(ano, root()).toLocal8Bit());
    ini.close();
    setExecutableFolder(root());
}

ScratchInstallation::~ScratchInstallation()
{
    setExecutableFolder(QString());
}

QString ScratchInstallation::databasePath(int year) const
{
    return root() + QStringLiteral("ARQ%1/QORA%1.FDB").arg(year);
}

QString ScratchInstallation::createEmptyDatabase(int year) const
{
    const QString path = databasePath(year);
    // The yearly folder is made first; mkpath also succeeds when it already exists.
    QDir().mkpath(QFileInfo(path).path());
    createDatabaseFile(path);
    return path;
}

} // namespace siops::testing
