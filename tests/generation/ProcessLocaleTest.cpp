// The collector import files under the locale the module was started with, read from the
// environment as at a real start (no test replaces the regional settings here). CTest runs
// each case in the environment that its name says.

#include "generation/logic/ArquivoImportacao.h"
#include "generation/logic/GeracaoDados.h"

#include "core/RegionalSettings.h"
#include "core/base/Ansi.h"
#include "core/base/AtomicFile.h"
#include "core/dataset/DataSet.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace siops {
namespace {

// The annual revenue file of 2014 for one code, as the module writes it in this process.
std::string revenueFile()
{
    QTemporaryDir folder;
    DataSet rows;
    createGenerationDataSet(BranchKind::Receita, rows, folder.filePath(QStringLiteral("IMPORTAR_RECEITA_SIOPS.XML")));
    rows.append();
    rows.setValue("TIPO", "1");
    rows.setValue("CODIGO", "41112000000");
    rows.setValue("VALOR1", 450000.0);
    rows.setValue("VALOR2", -1234.5);
    rows.setValue("VALOR3", 0.125);
    rows.setValue("CHAVE", "#");
    rows.setValue("TAG", "A1");
    rows.post();
    ImportFileRequest request;
    request.folder = folder.path();
    request.ibge = QStringLiteral("420540");
    request.year = QStringLiteral("2014");
    if (!writeImportFile(rows, request, writeFileAtomically))
        return {};
    QFile file(importFileName(request));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

std::string line(const char* v0, const char* v1, const char* v2)
{
    return toAnsi(QStringLiteral("01;4.1.1.12.00.00.00;V0:[>%1<]:-(Previsão Atualizada 2013);V1:[>%2<]:-(Receitas "
                                 "Realizadas 2013);V2:[>%3<]:-(Receita Orçada 2014);#;A1;\r\n")
                      .arg(QLatin1String(v0), QLatin1String(v1), QLatin1String(v2)));
}

// A bare session or a fresh server (LANG unset, C or POSIX): Brazil's separators.
TEST(NoLocaleChosen, WritesBrazilianAmountsAndDates)
{
    EXPECT_EQ(revenueFile(), line("450.000,00", "-1.234,50", "0,13"));
    EXPECT_EQ(RegionalSettings::current().formatShortDate(QDate(2014, 12, 31)), "31/12/2014");
}

// A locale the user chose is followed, also one that is not Brazil's.
TEST(NamedLocale, WritesItsAmountsAndDates)
{
    EXPECT_EQ(revenueFile(), line("450,000.00", "-1,234.50", "0.13"));
    EXPECT_EQ(RegionalSettings::current().formatShortDate(QDate(2014, 12, 31)), "12/31/14");
}

} // namespace
} // namespace siops
