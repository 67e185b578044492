#pragma once

#include "core/dataset/DataSet.h"

#include <QString>
#include <string>
#include <string_view>

namespace siops {

// The SIOPS code lists that the product family's auxiliary-tables module installs: one XML data
// packet per list, each row a SIOPS code with the fields TIPO, CODIGO, DESCRICAO, CHAVE and TAG.
inline const QString kListaReceita = QStringLiteral("SIOPS_RECEITA.XML");        // revenue and deduction codes
inline const QString kListaDespesa = QStringLiteral("SIOPS_DESPESA.XML");        // expense codes
inline const QString kListaDespesaSub = QStringLiteral("SIOPS_DESPESA_SUB.XML"); // health sub-functions

// Where a code list lives: the auxiliary-tables folder (path code "TD") followed by its name.
QString codeListPath(const QString& fileName);

// Loads the list at path into dataSet, ordered by CODIGO, and checks that the five fields are
// there. Returns false, leaving the dataset as it was, when the file does not exist. Raises
// siops::Error for a file that is not a code list.
bool loadCodeList(DataSet& dataSet, const QString& path);

// As loadCodeList; when the file is missing, tells the user that the auxiliary tables are out of
// date and returns false.
bool loadCodeListOrWarn(DataSet& dataSet, const QString& path);

// The message for a missing code list: the user must install the auxiliary tables again.
void showTabdefDesatualizado();

// Whether code is one an account may be related to: the list holds a row whose CODIGO equals it
// exactly and whose CHAVE begins with "#". A closed list holds no valid code. Found by a locate
// on the list's order, so it costs a search, not a walk; the list's cursor moves to the row.
bool isValidCode(DataSet& codeList, std::string_view code);

// The row the user confirmed in the SIOPS code picker, its texts as the list holds them
// (Windows-1252). Both are empty when the narrowed list showed no row; an empty TAG marks a
// title, which the caller must refuse.
struct PickedCode {
    std::string codigo;
    std::string tag;
};

// How a caller presets the picker: the code list file to show, the title across the top, the
// code prefix that narrows the list before the window appears, and the line naming the account
// being related.
struct PickerRequest {
    QString listFile;
    QString title;
    QString code;
    QString status;
};

} // namespace siops
