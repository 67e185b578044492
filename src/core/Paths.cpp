#include "core/Paths.h"

#include "core/ProfileFile.h"
#include "core/Routines.h"
#include "core/base/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace siops {
namespace {

const QString kIniFile = QStringLiteral("QORA.INI");
const QString kSection = QStringLiteral("QORA");

QString& executableFolderOverride()
{
    static QString folder;
    return folder;
}

QString& workstationSeparatorSetting()
{
    static QString separator = QStringLiteral("/");
    return separator;
}

// Spaces and control characters count as blank, as the product family's other modules trim.
bool isBlank(const QString& text)
{
    for (const QChar c : text)
        if (c > u' ')
            return false;
    return true;
}

QString trimmedOfControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] <= u' ')
        ++begin;
    while (end > begin && text[end - 1] <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

// Path codes and file extensions compare with only the letters a to z folded.
QString asciiUpper(QString text)
{
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return text;
}

// Terminal-server installations give each Windows user a copy of the configuration under
// APPDATA. A Linux session has no APPDATA: the user's XDG configuration folder takes its place.
QString perUserFolder()
{
    const QString appData = LE_VARIAVEL_AMBIENTE(QStringLiteral("APPDATA"));
    if (!isBlank(appData)) {
        const QString sep = appData.contains(u'/') ? QStringLiteral("/") : QStringLiteral("\\");
        return appData + sep + QStringLiteral("Quelmaro") + sep + QStringLiteral("QORA_8") + sep;
    }
    QString config = LE_VARIAVEL_AMBIENTE(QStringLiteral("XDG_CONFIG_HOME"));
    if (!QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    if (!config.endsWith(u'/'))
        config += u'/';
    return config + QStringLiteral("Quelmaro/QORA_8/");
}

// Without replace an existing copy is never overwritten, so that of two processes seeding the
// folder at the same moment only one copies; the other fails and falls back for that call.
bool copyFile(const QString& source, const QString& target, bool replace)
{
    if (source.isEmpty())
        return false;
    if (!replace)
        return QFile::copy(source, target);
    QFile in(source);
    QSaveFile out(target);
    out.setDirectWriteFallback(true);
    return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)
           && out.write(in.readAll()) == in.size() && out.commit();
}

// The eleven settings of section QORA that the path codes are built from.
struct Settings {
    QString ano;
    QString servidor;
    QString servidorFotos;
    QString servidorTabdef;
    QString soServidor;
    QString caminhoBaseDados;
    QString caminhoBaseFotos;
    QString diretorioServidor;
    QString caminhoBaseDadosTabdef;
    QString diretorioServidorTabdef;
    QString diretorioServidorFotos;
};

// The part of a path up to and including the product's folder "QORA_8", spelt in upper case;
// a path without that folder is its own root.
QString productRoot(const QString& path)
{
    const qsizetype at = asciiUpper(path).indexOf(QStringLiteral("QORA_8"));
    return at < 0 ? path : path.left(at) + QStringLiteral("QORA_8");
}

QString withEnding(const QString& path, const QString& separator)
{
    return path.endsWith(separator) ? path : path + separator;
}

// Terminal-server installations set TERMINAL_SERVICES=S in the shared file beside the executable.
bool perUserMode(const QString& terminalServices)
{
    return trimmedOfControls(terminalServices) == u"S";
}

// The user's own folder holding a copy of the named file, copied from the shared one when the
// user has none yet (and again with forceCopy); the executable's folder when that fails.
QString perUserConfigFolder(const QString& exeFolder, const QString& fileName, bool forceCopy)
{
    const QString userFolder = perUserFolder();
    const QString userCopy = existingFileIgnoringCase(userFolder + fileName);
    if (forceCopy || userCopy.isEmpty()) {
        if (!QDir().mkpath(userFolder))
            return exeFolder;
        const QString target = userCopy.isEmpty() ? userFolder + fileName : userCopy;
        if (!copyFile(existingFileIgnoringCase(exeFolder + fileName), target, forceCopy))
            return exeFolder;
    }
    return existingFileIgnoringCase(userFolder + fileName).isEmpty() ? exeFolder : userFolder;
}

// The settings of section QORA in the file of the folder, in the order of Settings, followed by
// the terminal-server switch.
QStringList readSection(const QString& folder)
{
    static const std::vector<std::pair<QString, QString>> keys = {
        {QStringLiteral("Ano"), {}},
        {QStringLiteral("Servidor"), {}},
        {QStringLiteral("ServidorFOTOS"), {}},
        {QStringLiteral("ServidorTABDEF"), {}},
        {QStringLiteral("SO_Servidor"), QStringLiteral("WINDOWS")},
        {QStringLiteral("Caminho_Base_Dados"), {}},
        {QStringLiteral("Caminho_Base_Fotos"), {}},
        {QStringLiteral("Diretorio_Servidor"), {}},
        {QStringLiteral("Caminho_Base_Dados_TABDEF"), {}},
        {QStringLiteral("Diretorio_Servidor_TABDEF"), {}},
        {QStringLiteral("Diretorio_Servidor_FOTOS"), {}},
        {QStringLiteral("TERMINAL_SERVICES"), QStringLiteral("N")}};
    return ProfileFile(folder + kIniFile).readStrings(kSection, keys);
}

Settings readSettings()
{
    // The switch is always the shared file's; in the usual installation the same reading of
    // that file gives the settings too.
    const QString exeFolder = executableFolder();
    QStringList v = readSection(exeFolder);
    if (perUserMode(v.back())) {
        const QString folder = perUserConfigFolder(exeFolder, kIniFile, false);
        if (folder != exeFolder)
            v = readSection(folder);
    }
    Settings s{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]};
    // Left empty, the auxiliary-tables and photo places are those of the yearly data.
    if (isBlank(s.diretorioServidorTabdef))
        s.diretorioServidorTabdef = s.diretorioServidor;
    if (isBlank(s.diretorioServidorFotos))
        s.diretorioServidorFotos = s.diretorioServidor;
    if (s.caminhoBaseDadosTabdef.isEmpty())
        s.caminhoBaseDadosTabdef = productRoot(s.caminhoBaseDados);
    if (s.servidorTabdef.isEmpty())
        s.servidorTabdef = s.servidor;
    return s;
}

// The year moved by the number that follows the code's first two letters (one when none does):
// DA3 is three exercises back, BS2 two ahead.
QString offsetYear(const Settings& s, const QString& code, int direction)
{
    const qint64 year = yearNumber(s.ano);
    const qint64 offset = code.size() > 2 ? wholeNumber(code.mid(2)) : 1;
    return QString::number(year + direction * offset);
}

QString yearsBack(const Settings& s, int years)
{
    return QString::number(yearNumber(s.ano) - years);
}

// B2A, B3A and B4A name the database two to four exercises back; 0 for any other code.
int databaseYearsBack(const QString& code)
{
    const QString three = code.left(3);
    return three == u"B2A" ? 2 : three == u"B3A" ? 3 : three == u"B4A" ? 4 : 0;
}

// The text from the last full stop on, unless a folder or drive delimiter follows it.
QString extension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return QString();
    const QString tail = path.mid(dot);
    return tail.contains(u'\\') || tail.contains(u':') ? QString() : tail;
}

// The photo database: the setting itself when it names the file, else the standard file in
// the "FOTOS" folder below it.
QString photoDatabase(const QString& setting, const QString& sep)
{
    if (asciiUpper(trimmedOfControls(extension(setting))) == u".FDB")
        return setting;
    return setting + QStringLiteral("FOTOS") + sep + QStringLiteral("QORAFOTOS.FDB");
}

// The auxiliary-tables folder "TABDEF" of a product root.
QString tablesFolder(const QString& root)
{
    const QString ws = workstationSeparator();
    return withEnding(root, ws) + QStringLiteral("TABDEF") + ws;
}

// Backup, temporary, export, import and report folders are made on first use, one level only:
// a missing year folder means a wrong setting, which the message names.
QString createdFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        throw Error(QStringLiteral("Não é possível criar o diretório: ") + folder);
    return folder;
}

// A working folder of the exercise below the yearly data folders (`years`, "...ARQ"): backup,
// temporary, export or import, made on first use.
QString exerciseFolder(const QString& years, const Settings& s, const char* name)
{
    const QString ws = workstationSeparator();
    return createdFolder(years + s.ano + ws + QLatin1String(name) + ws);
}

// The folders that client/server and local installations lay out alike, as the workstation
// reaches them: the exercise's export and import folders below the yearly data folders, and
// the reports folder "RTM" and the product's executable folder from the installation's folder.
// An empty text for any other code.
QString workstationFolder(const QString& code, const QString& years, const QString& installation,
                          const Settings& s)
{
    const QString ws = workstationSeparator();
    if (code == u"DE")
        return exerciseFolder(years, s, "EXPORTA");
    if (code == u"DI")
        return exerciseFolder(years, s, "IMPORTA");
    if (code == u"RTM")
        return createdFolder(installation + QStringLiteral("RTM") + ws);
    if (code == u"EXE")
        return withEnding(productRoot(installation), ws);
    return QString();
}

// Client/server installations: the databases are "host:path" on the database server, whose
// separator follows its operating system, while the data folders are shares as the
// workstation reaches them.
QString clientServerPath(const QString& code, const Settings& s)
{
    const QString ws = workstationSeparator();
    const QString sep = s.soServidor == u"LINUX" ? QStringLiteral("/") : QStringLiteral("\\");
    const QString share = s.diretorioServidor + QStringLiteral("ARQ");
    const QString onServer = s.caminhoBaseDados + QStringLiteral("ARQ");
    const QString database = s.servidor + u':' + onServer;
    const QString two = code.left(2);

    if (code == u"D")
        return share + s.ano + ws;
    if (code == u"DF")
        return s.diretorioServidorFotos + QStringLiteral("FOTOS") + ws;
    if (code == u"B")
        return database + s.ano + sep;
    if (code == u"BF")
        return s.servidorFotos + u':' + photoDatabase(s.caminhoBaseFotos, sep);
    if (two == u"DA" || two == u"DS")
        return share + offsetYear(s, code, two == u"DA" ? -1 : 1) + ws;
    if (two == u"BA" || two == u"BS")
        return database + offsetYear(s, code, two == u"BA" ? -1 : 1) + sep;
    if (const int back = databaseYearsBack(code))
        return database + yearsBack(s, back) + sep;
    if (code == u"TD")
        return tablesFolder(productRoot(s.diretorioServidorTabdef));
    if (code == u"TB")
        return withEnding(s.servidorTabdef + u':' + s.caminhoBaseDadosTabdef, sep) + QStringLiteral("TABDEF")
               + sep;
    if (code == u"BK")
        return onServer + s.ano + sep;
    if (code == u"BKF")
        return photoDatabase(s.caminhoBaseFotos, sep);
    if (code == u"BKA")
        return onServer + yearsBack(s, 1) + sep;
    if (code == u"BKT")
        return onServer + s.ano + sep + QStringLiteral("TEMP") + sep;
    if (code == u"BKAD")
        return exerciseFolder(share, s, "BCK");
    if (code == u"BKAB") {
        exerciseFolder(share, s, "BCK");
        return onServer + s.ano + sep + QStringLiteral("BCK") + sep;
    }
    if (code == u"AP")
        return s.diretorioServidor;
    if (code == u"TPD")
        return exerciseFolder(share, s, "TEMP");
    if (code == u"TPB") {
        exerciseFolder(share, s, "TEMP");
        return onServer + s.ano + sep + QStringLiteral("TEMP") + sep;
    }
    return workstationFolder(code, share, s.diretorioServidor, s);
}

// Local installations: databases and data folders are paths of the workstation itself; the
// codes that only make sense on a server give the auxiliary-tables folder.
QString localPath(const QString& code, const Settings& s)
{
    const QString ws = workstationSeparator();
    const QString years = s.caminhoBaseDados + QStringLiteral("ARQ");
    const QString two = code.left(2);

    if (code == u"B" || code == u"D" || code == u"BK")
        return years + s.ano + ws;
    if (two == u"BA" || two == u"DA")
        return years + offsetYear(s, code, -1) + ws;
    if (const int back = databaseYearsBack(code))
        return years + yearsBack(s, back) + ws;
    if (code == u"AP")
        return s.caminhoBaseDados;
    if (code == u"BKAD" || code == u"BKAB")
        return exerciseFolder(years, s, "BCK");
    if (code == u"TPB" || code == u"TPD")
        return exerciseFolder(years, s, "TEMP");
    if (const QString folder = workstationFolder(code, years, s.caminhoBaseDados, s); !folder.isEmpty())
        return folder;
    return tablesFolder(productRoot(s.caminhoBaseDados));
}

} // namespace

QString LE_VARIAVEL_AMBIENTE(const QString& name)
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QString RETORNA_PASTA_INI(const QString& fileName, bool forceCopy)
{
    const QString exeFolder = executableFolder();
    // The switch is always the shared file's: a user's copy cannot turn its own use off.
    const QString terminalServices =
        ProfileFile(exeFolder + kIniFile)
            .readString(kSection, QStringLiteral("TERMINAL_SERVICES"), QStringLiteral("N"));
    return perUserMode(terminalServices) ? perUserConfigFolder(exeFolder, fileName, forceCopy) : exeFolder;
}

QString RETORNA_CAMINHO(const QString& code)
{
    const Settings settings = readSettings();
    const QString normalized = asciiUpper(code);
    // Any text in Servidor, spaces included, means the databases are on a server.
    return settings.servidor.isEmpty() ? localPath(normalized, settings)
                                       : clientServerPath(normalized, settings);
}

QString executableFolder()
{
    if (!executableFolderOverride().isEmpty())
        return withEnding(executableFolderOverride(), QStringLiteral("/"));
    // The running binary stays where it is for the whole process.
    static const QString running =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() + u'/';
    return running;
}

void setExecutableFolder(const QString& folder)
{
    executableFolderOverride() = folder;
}

QString workstationSeparator()
{
    return workstationSeparatorSetting();
}

void setWorkstationSeparator(const QString& separator)
{
    workstationSeparatorSetting() = separator;
}

QString existingFileIgnoringCase(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return path;
    const QString name = info.fileName();
    if (name.isEmpty())
        return QString();
    const QDir folder = info.dir();
    const QStringList entries =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    return QString();
}

} // namespace siops
