/*
 * Builds SIOPS code list paths, loads lists and checks codes against them: a list's path is the
 * auxiliary-tables folder plus its file name, loading checks the five fields and orders the rows
 * by CODIGO, and validity is one locate on CODIGO and CHAVE.
 */
#include "relationship/logic/CodeList.h"

#include "core/Paths.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "core/dataset/DataPacket.h"

#include <QFileInfo>

namespace siops {

QString codeListPath(const QString& fileName)
{
    return RETORNA_CAMINHO(QStringLiteral("TD")) + fileName;
}

bool loadCodeList(DataSet& dataSet, const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    loadFromFile(dataSet, path);
    // A file that lacks any of the five fields is closed before the error goes on, so a
    // half-checked list is not left open.
    try {
        for (const char* field : {"TIPO", "CODIGO", "DESCRICAO", "CHAVE", "TAG"})
            dataSet.fieldIndex(field);
    } catch (const Error&) {
        dataSet.close();
        throw;
    }
    // This order is what lets isValidCode find a code by searching instead of walking the list.
    dataSet.setIndexFieldNames("CODIGO");
    dataSet.first();
    return true;
}

bool loadCodeListOrWarn(DataSet& dataSet, const QString& path)
{
    if (loadCodeList(dataSet, path))
        return true;
    showTabdefDesatualizado();
    return false;
}

void showTabdefDesatualizado()
{
    showMessage(QStringLiteral("Tabdef está desatualizado! Atualize o Modulo \"Definição das Tabelas\"!\r"
                               "O seguinte erro ocorreu: Arquivo XML não Encontrado"));
}

bool isValidCode(DataSet& codeList, std::string_view code)
{
    // The active check comes first, so a list that was never loaded yields false and no locate is
    // tried on it.
    if (!codeList.isActive())
        return false;
    return codeList.locate("CODIGO;CHAVE", {Value(code), Value("#")}, LocateOption::Partial);
}

} // namespace siops
