#include "generation/logic/ArquivoImportacao.h"

#include "core/RegionalSettings.h"
#include "core/Routines.h"
#include "core/base/Ansi.h"
#include "core/base/AtomicFile.h"
#include "core/base/Error.h"
#include "core/dataset/DataSet.h"

#include <QDir>
#include <cmath>
#include <vector>

namespace siops {

const QString kFalhaArquivoImportacao = QStringLiteral(
    "Não foi possivel inserir registro no arquivo de importação \"SIOPS\".\r\n"
    "Se o aplicativo do \"SIOPS\" estiver em execução feche-o e tente novamente!");

namespace {

// One amount of a line: its dataset field and the label that names the figure and its period.
struct AmountField {
    const char* field;
    QString label;
};

// The annual files set last year's execution beside this year's budget; the bimonthly files
// the current year up to the end of the bimester.
std::vector<AmountField> amountFields(const ImportFileRequest& r)
{
    const QString last = QString::number(wholeNumber(r.year) - 1);
    const QString upTo = QStringLiteral("- Até ") + r.bimester + u' ' + r.year;
    const bool annual = r.run == RunKind::Anual;
    if (r.branch == BranchKind::Receita) {
        if (annual)
            return {{"VALOR1", QStringLiteral("Previsão Atualizada ") + last},
                    {"VALOR2", QStringLiteral("Receitas Realizadas ") + last},
                    {"VALOR3", QStringLiteral("Receita Orçada ") + r.year}};
        return {{"VALOR1", QStringLiteral("Previsão Atualizada ") + r.year},
                {"VALOR2", QStringLiteral("Receitas Realizadas ") + upTo}};
    }
    if (annual)
        return {{"VALOR1", QStringLiteral("Dotação Atualizada ") + last},
                {"VALOR2", QStringLiteral("Despesa Empenhada ") + last},
                {"VALOR3", QStringLiteral("Despesa Liquidada ") + last},
                {"VALOR4", QStringLiteral("Despesa Paga ") + last},
                {"VALOR5", QStringLiteral("Despesa Orçada ") + r.year}};
    return {{"VALOR1", QStringLiteral("Dotação Atualizada ") + r.year},
            {"VALOR2", QStringLiteral("Despesa Empenhada ") + upTo},
            {"VALOR3", QStringLiteral("Despesa Liquidada ") + upTo},
            {"VALOR4", QStringLiteral("Despesa Paga ") + upTo}};
}

QString groupThousands(const QString& digits, const QString& separator)
{
    QString grouped;
    const qsizetype count = digits.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0)
            grouped += separator;
        grouped += digits.at(i);
    }
    return grouped;
}

bool endsWithSeparator(const QString& folder)
{
    return folder.endsWith(u'/') || folder.endsWith(u'\\');
}

} // namespace

QString importFileName(const ImportFileRequest& request)
{
    QString folder = request.folder;
    if (!folder.isEmpty() && !endsWithSeparator(folder))
        folder += QDir::separator();
    const BranchFacts& facts = branchFacts(request.branch);
    return folder + facts.importPrefix + request.ibge + request.versionCode + facts.importSuffix;
}

QString formatAmount(double value)
{
    const RegionalSettings& regional = RegionalSettings::current();
    const double rounded = ARREDONDA_VALOR(value, 2);
    const QString fixed = QString::number(std::fabs(rounded), 'f', 2);
    const qsizetype point = fixed.indexOf(u'.');
    return (rounded < 0 ? QStringLiteral("-") : QString()) + groupThousands(fixed.left(point), regional.thousandSeparator)
           + regional.decimalSeparator + fixed.mid(point + 1);
}

namespace {

// A line of the file with the amount fields of its layout worked out once per file.
std::string lineOf(const DataSet& rows, const ImportFileRequest& request, const std::vector<AmountField>& amounts)
{
    const bool dotted = branchFacts(request.branch).dottedCodes;
    const QString& sep = request.separator;
    const QString code = rows.asText("CODIGO");
    QString line = COMPLETA_ZEROS(rows.asText("TIPO"), 2) + sep + (dotted ? FORMATA_CODIGO_SIOPS(code) : code) + sep;
    int index = 0;
    for (const AmountField& amount : amounts) {
        line += QStringLiteral("V%1:[>").arg(index++) + formatAmount(rows.asFloat(amount.field))
                + QStringLiteral("<]:-(") + amount.label + u')' + sep;
    }
    line += rows.asText("CHAVE") + sep + rows.asText("TAG") + sep + QStringLiteral("\r\n");
    return toAnsi(line);
}

} // namespace

std::string importFileLine(const DataSet& rows, const ImportFileRequest& request)
{
    return lineOf(rows, request, amountFields(request));
}

bool writeImportFile(DataSet& rows, const ImportFileRequest& request, const FileWriter& writer)
{
    const QString path = importFileName(request);
    std::string content;
    const std::vector<AmountField> amounts = amountFields(request);
    rows.setIndexFieldNames("CODIGO");
    for (rows.first(); !rows.eof(); rows.next())
        content += lineOf(rows, request, amounts);
    try {
        writer(path, content);
    } catch (const CannotCreateFile&) {
        // A folder that is not there or takes no new file, a name the file system refuses, a
        // disk that only allows reading, a device or a loop of links in the file's place is no
        // passing trouble of the collector: closing the collector would not help, so the run
        // stops on it with its own reason.
        throw;
    } catch (const Error&) {
        // The collector may hold the old file open; the user closes it and tries again.
        return false;
    }
    return true;
}

} // namespace siops
