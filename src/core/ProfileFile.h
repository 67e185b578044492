#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace siops {

// A Windows private-profile ("INI") file, as the product family's modules share them: lines
// "[section]" and "key=value" in Windows-1252. Section and key names match without regard to
// letter case, and the first matching section and the first matching key in it win, so a
// file that the other modules read one way reads the same way here. Lines may end in CR LF, LF
// or CR alone; a file that starts with the UTF-8 signature holds UTF-8 text.
//
// Only a regular file is read as configuration: anything else under the name (a pipe, a
// device) raises siops::Error.
//
// Every call opens the file anew, so a change made by another module or another user is seen
// at the next read.
class ProfileFile {
public:
    // The file name itself matches without regard to letter case ("QORA.INI" finds qora.ini).
    explicit ProfileFile(QString path);

    // The path as given.
    const QString& path() const { return path_; }

    // The value of the key, without the spaces around it and without one pair of quotes that
    // encloses it whole; defaultValue when the file, the section or the key is missing.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;

    // Several keys of one section, each with its default, from one reading of the file: a
    // reader that needs a set of settings of one moment opens the file once.
    QStringList readStrings(const QString& section,
                            const std::vector<std::pair<QString, QString>>& keysAndDefaults) const;

    // Sets the key to the value, written as given. Only the key's own line changes; a missing
    // key is added at the end of its section, a missing section at the end of the file, a
    // missing file is created. The file is replaced whole, never left half written. Raises
    // siops::Error when the file cannot be written, and, before writing anything, when a text
    // would not read back as written: a line break anywhere, "=" in the key or a key that
    // begins with "[" or ";", "]" in the section, a character that the file's code page
    // (Windows-1252, unless the file holds UTF-8) cannot hold. Spaces and quotes around a value
    // are written as given, and read back without them, as the platform reads them.
    void writeString(const QString& section, const QString& key, const QString& value);

    // Several keys of one section in one replacement of the file: either every key is written
    // or, when one of them is refused, none is.
    void writeStrings(const QString& section, const std::vector<std::pair<QString, QString>>& keysAndValues);

private:
    QString path_;
};

} // namespace siops
