#include "generation/logic/GeracaoDados.h"

#include "core/dataset/DataPacket.h"
#include "core/dataset/DataSet.h"

#include <QFile>
#include <QFileInfo>
#include <vector>

namespace siops {

namespace {

// Texts of the code list row are kept at the collector's width of 30.
constexpr int kTextWidth = 30;

std::vector<FieldDef> generationFields(BranchKind branch)
{
    std::vector<FieldDef> fields{FieldDef::string("TIPO", kTextWidth), FieldDef::string("CODIGO", kTextWidth)};
    // The expense rows also keep the category code they were summed under.
    if (branch == BranchKind::Despesa)
        fields.push_back(FieldDef::string("CATEC", kTextWidth));
    for (const char* amount : {"VALOR1", "VALOR2", "VALOR3"})
        fields.push_back(FieldDef::float64(amount));
    // Expense figures carry committed, liquidated and paid amounts besides the budget.
    if (branch != BranchKind::Receita) {
        fields.push_back(FieldDef::float64("VALOR4"));
        fields.push_back(FieldDef::float64("VALOR5"));
    }
    fields.push_back(FieldDef::string("CHAVE", kTextWidth));
    fields.push_back(FieldDef::string("TAG", kTextWidth));
    return fields;
}

} // namespace

QString intermediateFileName(BranchKind branch, RunKind run)
{
    return branchFacts(branch).intermediateFile + (run == RunKind::Bimestral ? QStringLiteral("_BIM") : QString())
           + QStringLiteral(".XML");
}

void createGenerationDataSet(BranchKind branch, DataSet& dataSet, const QString& path)
{
    // A file held open by another program stays; the save below then says why it failed. So
    // does a device, a pipe or a socket under the name, which is no earlier file of the branch.
    const QFileInfo earlier(path);
    if (earlier.isFile() || !earlier.exists())
        QFile::remove(path);
    dataSet.close();
    dataSet.clearFields();
    dataSet.setFields(generationFields(branch));
    dataSet.createDataSet();
    saveToFile(dataSet, path);
}

void CRIA_XML_RECEITA(DataSet& cdsGERAR_REC, const QString& path)
{
    createGenerationDataSet(BranchKind::Receita, cdsGERAR_REC, path);
}

void CRIA_XML_DESPESA(DataSet& cdsGERAR_DES, const QString& path)
{
    createGenerationDataSet(BranchKind::Despesa, cdsGERAR_DES, path);
}

void CRIA_XML_DESPESA_SUB(DataSet& cdsGERAR_DES_SUB, const QString& path)
{
    createGenerationDataSet(BranchKind::SubFuncao, cdsGERAR_DES_SUB, path);
}

void copyListRow(const DataSet& list, DataSet& generation)
{
    for (const char* field : {"TIPO", "CODIGO", "CHAVE", "TAG"})
        generation.setValue(field, Value(list.value(field).toString()));
}

} // namespace siops
