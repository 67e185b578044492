#include "RunHarness.h"

#include "builder/CodeLists.h"
#include "builder/FixtureDatabase.h"
#include "core/Paths.h"

#include <QDir>
#include <QFile>

namespace siops::testing {

namespace {

// refused indexes this array by int(RunControl), so its order must follow that enum's order.
const char* const kControls[] = {"edIBGE", "edEmpresa", "edVersao", "cboReferencia"};

} // namespace

RegionalSettings brazilianSettings()
{
    RegionalSettings settings;
    settings.decimalSeparator = QStringLiteral(",");
    settings.thousandSeparator = QStringLiteral(".");
    settings.dateSeparator = QStringLiteral("/");
    settings.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    return settings;
}

void RecordingView::runStarted()
{
    running = true;
    calls << QStringLiteral("running");
}

void RecordingView::displayCleared()
{
    // Both gauges drop to zero, but their maxima are kept.
    progress[int(Gauge::Parte)] = progress[int(Gauge::Todos)] = 0;
    calls << QStringLiteral("clear");
}

void RecordingView::passStarted(const QString& caption, int rows)
{
    maximum[int(Gauge::Parte)] = rows;
    progress[int(Gauge::Parte)] = 0;
    // Status entries have the form status|caption|rows|0; a started pass is logged with status 2
    // and zero rows.
    calls << QStringLiteral("2|%1|0|0").arg(caption);
}

void RecordingView::rowDone(int done, int rows)
{
    progress[int(Gauge::Parte)] = done;
    maximum[int(Gauge::Parte)] = rows;
}

void RecordingView::passEnded(const QString& caption, PassStatus status, int rows, int passesDone, int passes)
{
    maximum[int(Gauge::Todos)] = passes;
    progress[int(Gauge::Todos)] = passesDone;
    calls << QStringLiteral("%1|%2|%3|0").arg(int(status)).arg(caption).arg(rows);
}

void RecordingView::refused(RunControl control)
{
    calls << QStringLiteral("focus ") + QLatin1String(kControls[int(control)]);
}

void RecordingView::processMessages()
{
    // Without an onMessages hook, processing messages does nothing.
    if (onMessages)
        onMessages();
}

void RecordingView::whileWaiting(const std::function<void()>& work)
{
    calls << QStringLiteral("wait");
    // The work runs synchronously, straight after "wait" is logged.
    work();
}

void RecordingView::flagFileNotWritten(int items)
{
    calls << QStringLiteral("flag %1").arg(items);
}

void RecordingView::runEnded()
{
    progress[int(Gauge::Parte)] = progress[int(Gauge::Todos)] = 0;
    running = false;
    calls << QStringLiteral("reset");
}

QStringList RecordingView::statusCalls() const
{
    QStringList status;
    for (const QString& call : calls) {
        // Keeps only entries with a bar as their second character, such as "2|caption|0|0". It
        // drops "running", "clear", "wait", "reset", "flag N" and "focus ...".
        if (call.size() > 1 && call.at(1) == u'|')
            status << call;
    }
    return status;
}

GenerationInstallation::GenerationInstallation(int year, std::initializer_list<int> databases)
    : installation(QString::number(year)), regional(brazilianSettings())
{
    // Each listed year gets its own database under the root, for example ARQ2014 for 2014.
    for (const int database : databases)
        fixture::createYearDatabase(installation.root() + QStringLiteral("ARQ%1").arg(database), database);
    QDir().mkpath(dataFolder());
    fixture::writeCodeLists(tabdefFolder());
    QDir().mkpath(outputFolder());
}

GenerationInstallation::~GenerationInstallation() = default;

QString GenerationInstallation::dataFolder() const
{
    return RETORNA_CAMINHO(QStringLiteral("D"));
}

QString GenerationInstallation::tabdefFolder() const
{
    return RETORNA_CAMINHO(QStringLiteral("TD"));
}

QString GenerationInstallation::outputFolder() const
{
    return installation.root() + QStringLiteral("SIOPS/");
}

void GenerationInstallation::setConfiguredYear(const QString& ano)
{
    // The INI uses CRLF line endings and the local 8-bit encoding, and points the database path
    // back at the installation root.
    writeBytes(installation.root() + QStringLiteral("QORA.INI"),
               QStringLiteral("[QORA]\r\nAno=%1\r\nCaminho_Base_Dados=%2\r\n").arg(ano, installation.root()).toLocal8Bit());
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // An unreadable or missing file yields an empty array rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

QStringList filesIn(const QString& folder)
{
    // Both files and subfolders are listed, without . and .., sorted by name so that comparisons
    // are stable.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace siops::testing
