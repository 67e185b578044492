#pragma once

// The collector import files: the text files that the federal SIOPS collector imports, one line
// per SIOPS code with its amounts, each amount tagged with what it is and of which period.

#include "generation/logic/GenerationRun.h"

#include <QString>
#include <string>

namespace siops {

class DataSet;

// The warning shown when an import file cannot be written; the run then ends.
extern const QString kFalhaArquivoImportacao;

struct ImportFileRequest {
    BranchKind branch = BranchKind::Receita;
    RunKind run = RunKind::Anual;
    QString folder;       // the output folder as typed
    QString ibge;         // the municipality code, untrimmed
    QString versionCode;  // the file-version code, possibly empty
    QString separator = QStringLiteral(";");
    QString year;         // the run's year; the annual files also name year − 1
    QString bimester;     // the bimester label ("1º Bim"), bimonthly only
};

// Output folder + prefix + municipality code + file-version code + suffix. A folder typed
// without its final separator gets one, so the file lands inside it.
QString importFileName(const ImportFileRequest& request);

// An amount as the collector reads it: "###,##0.00" with the regional separators in force.
QString formatAmount(double value);

// One line of the file for the current row of the generation dataset, CR LF included, in the
// code page's bytes.
std::string importFileLine(const DataSet& rows, const ImportFileRequest& request);

// Writes the import file from the generation dataset (ordered by CODIGO, which it sets). The
// file is whole or not there at all: on a failure to write or to replace the old file the old
// file stays as it was and false comes back; the run then shows kFalhaArquivoImportacao and
// ends. A file that cannot be created (CannotCreateFile: a folder that does not exist or takes
// no new file, a name the file system refuses, a disk that only allows reading, a device, pipe
// or socket under the file's name, a loop of links in its place) is an unexpected error of the
// run and goes on with its own text.
bool writeImportFile(DataSet& rows, const ImportFileRequest& request, const FileWriter& writer);

} // namespace siops
