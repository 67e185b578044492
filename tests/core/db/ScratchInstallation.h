#pragma once

#include <QString>
#include <QTemporaryDir>

namespace siops::testing {

// A local installation of the product family in a temporary folder: "QORA.INI" beside a
// pretended executable, with the exercise `ano` and the databases folder, whose yearly
// subfolders ("ARQ" + year) hold the databases. The executable's folder points here for the
// lifetime of the object.
class ScratchInstallation {
public:
    explicit ScratchInstallation(const QString& ano = QStringLiteral("2014"));
    ~ScratchInstallation();
    ScratchInstallation(const ScratchInstallation&) = delete;
    ScratchInstallation& operator=(const ScratchInstallation&) = delete;

    QString root() const { return folder_.path() + QStringLiteral("/"); }
    // Where the database of a year lives: root + "ARQ" + year + "/QORA" + year + ".FDB".
    QString databasePath(int year) const;
    // Creates an empty database for the year and returns its path.
    QString createEmptyDatabase(int year) const;

private:
    QTemporaryDir folder_;
};

} // namespace siops::testing
