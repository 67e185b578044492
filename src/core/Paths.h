#pragma once

#include <QString>

namespace siops {

// Where the product family's configuration file "QORA.INI" lives and how a short path code
// (a TCodigoCaminho: "D", "DA", "B", "BA", "TD" and the others) becomes the folder or
// database location of a data file. Nothing here keeps state: every call reads the
// environment and the configuration file anew, so a change takes effect at the next call.

// The value of an environment variable exactly as stored, spaces included; the empty text
// when it is not set.
QString LE_VARIAVEL_AMBIENTE(const QString& name);

// The configuration folder for the named file, ending with its separator: the executable's
// folder, or, when the "QORA.INI" beside the executable sets TERMINAL_SERVICES=S (terminal
// server installations), the user's own folder, into which the shared file is copied once
// (again on every call with forceCopy). Any failure there falls back to the executable's
// folder without a word. Raises siops::Error when something other than a regular file (a pipe,
// a device) stands under the configuration file's name, which no reader can read.
QString RETORNA_PASTA_INI(const QString& fileName, bool forceCopy);

// The folder (ending with its separator) or database location ("host:path" on a database
// server) that the path code names, built from section QORA of "QORA.INI" in the
// configuration folder; the empty text for an unknown code in client/server mode. The codes
// for backup, temporary, export, import and report folders create their folder when it is
// missing. Raises siops::Error when that creation fails or when a code with a year offset
// meets a year (or offset) that is not a whole number.
QString RETORNA_CAMINHO(const QString& code);

// The folder of the running executable, ending with "/". Tests put the executable's
// configuration file elsewhere with setExecutableFolder; the empty text goes back to the real
// folder.
QString executableFolder();
void setExecutableFolder(const QString& folder);

// The separator of paths as the workstation sees them (the year data folder, the
// auxiliary-tables folder, local database files): "/" on this platform. Settings written for
// a Windows workstation use a backslash, and tests set that to check them.
QString workstationSeparator();
void setWorkstationSeparator(const QString& separator);

// The path of an existing file whose name matches the path's file name without regard to
// letter case (the exact name first), as the product family's Windows modules find their
// files; the empty text when there is none.
QString existingFileIgnoringCase(const QString& path);

} // namespace siops
