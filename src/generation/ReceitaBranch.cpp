#include "generation/ReceitaBranch.h"

#include "data/Udm.h"
#include "generation/SummedSource.h"

#include <array>

namespace siops {

namespace {

// What the three texts share: the revenue procedure over the period joined to the revenue
// accounts, without the accounts marked extra-budgetary and without the 9510 group (the accounts
// that book the FUNDEB deductions). The bimonthly text sets its last line flush left.
QueryLines revenueSource(int substringSpaces)
{
    return {{1, QStringLiteral("FROM RECEITA_NIVEL(:DATAINI,:DATAFIM) A")},
            {1, QStringLiteral("INNER JOIN RECDIS R ON R.FICHA = A.FICHA")},
            {1, QStringLiteral("WHERE")},
            {5, QStringLiteral("(R.EXTRA = 'N')")},
            {substringSpaces, QStringLiteral("AND (SUBSTRING(R.CODRE FROM 1 FOR 4) <> '9510')")}};
}

// The entity of a deduction: the entity of one revenue account booked on the deduction's
// account, the first the server finds.
QueryLines deductionEntity(const QString& alias)
{
    return {{3, QStringLiteral("(SELECT FIRST 1 X.EMPRESA FROM RECORC_DEDUCOES Z")},
            {29, QStringLiteral("INNER JOIN RECDIS X ON X.FICHA = Z.FICHA")},
            {29, QStringLiteral("WHERE Z.CONTA_SIOPS = A.CONTA_SIOPS) AS ") + alias + u','}};
}

QueryLines joined(std::initializer_list<QueryLines> parts)
{
    QueryLines lines;
    for (const QueryLines& part : parts)
        lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

const QueryLines kRevenueHead = {{0, QStringLiteral("SELECT")},
                                 {3, QStringLiteral("R.EMPRESA,")},
                                 {3, QStringLiteral("R.CONTA_SIOPS AS CODRE,")}};
const QueryLine kGroupByEntity = {0, QStringLiteral("GROUP BY R.EMPRESA, R.CONTA_SIOPS")};
const QueryLines kUnion = {{0, QStringLiteral("UNION")}, {0, QStringLiteral("SELECT")}};
const QueryLines kDeductionTail = {{0, QStringLiteral("FROM RECORC_DEDUCOES A")},
                                   {0, QStringLiteral("GROUP BY A.CONTA_SIOPS")}};

// Revenue of the previous exercise: initial budget and collections of every revenue account
// related to a code, then the deduction accounts' budget and collections as negative amounts.
const QueryLines kAnterior = joined({
    kRevenueHead,
    {{3, QStringLiteral("SUM(A.ORCADA_INICIAL) AS ORCADA_INICIAL_ANTERIOR,")},
     {3, QStringLiteral("SUM(A.MES) AS REALIZADO_ANTERIOR")}},
    revenueSource(1),
    {kGroupByEntity, {0, QStringLiteral("HAVING (SUM(A.ORCADA_INICIAL) <> 0 or (SUM(A.MES) <> 0))")}},
    kUnion,
    deductionEntity(QStringLiteral("EMPRESANOME")),
    {{3, QStringLiteral("A.CONTA_SIOPS,")},
     {3, QStringLiteral("(SUM(A.VALOR)*-1) AS ORCADA_INICIAL_ANTERIOR,")},
     {3, QStringLiteral("((SELECT COALESCE(SUM(Z.VAREC),0) FROM RECEIT Z")},
     {36, QStringLiteral("INNER JOIN RECORC_DEDUCOES W ON W.FICHA= Z.FICHADEDUZ")},
     {36, QStringLiteral("WHERE W.CONTA_SIOPS = A.CONTA_SIOPS")},
     {38, QStringLiteral("AND Z.DTLAN >=:DATAINI AND Z.DTLAN<=:DATAFIM)*-1) AS REALIZADO")}},
    kDeductionTail,
});

// Revenue of the current exercise: the initial budget alone.
const QueryLines kAtual = joined({
    kRevenueHead,
    {{3, QStringLiteral("SUM(A.ORCADA_INICIAL) AS ORCADA_INICIAL_ATUAL")}},
    revenueSource(1),
    {kGroupByEntity, {0, QStringLiteral("HAVING (SUM(A.ORCADA_INICIAL) <> 0)")}},
    kUnion,
    deductionEntity(QStringLiteral("EMPRESANOME")),
    {{3, QStringLiteral("A.CONTA_SIOPS,")}, {3, QStringLiteral("(SUM(A.VALOR)*-1) AS ORCADA_INICIAL_ATUAL")}},
    kDeductionTail,
});

// The current exercise up to the end of the bimester: updated budget and collections, the
// deductions' budget including their changes up to that day.
const QueryLines kBimestral = joined({
    kRevenueHead,
    {{3, QStringLiteral("SUM(A.ORCADA_ATUAL) AS ORCADA_ATUAL,")}, {3, QStringLiteral("SUM(A.ATUAL) AS REALIZADO")}},
    revenueSource(0),
    {kGroupByEntity, {0, QStringLiteral("HAVING (SUM(A.ORCADA_INICIAL) <> 0 or (SUM(A.MES) <> 0))")}},
    kUnion,
    deductionEntity(QStringLiteral("EMPRESA")),
    {{3, QStringLiteral("A.CONTA_SIOPS,")},
     {3, QStringLiteral("((SUM(A.VALOR) + (SELECT COALESCE(SUM(Y.VALOR),0) FROM RECALP Y")},
     {52, QStringLiteral("INNER JOIN RECORC_DEDUCOES W ON W.FICHA = Y.FICHA_DEDUZ")},
     {52, QStringLiteral("WHERE W.CONTA_SIOPS = A.CONTA_SIOPS")},
     {54, QStringLiteral("AND Y.DTLAN <= :DATAFIM))*-1) AS ORCADA_ATUAL,")},
     {3, QStringLiteral("((SELECT COALESCE(SUM(Z.VAREC),0) FROM RECEIT Z")},
     {36, QStringLiteral("INNER JOIN RECORC_DEDUCOES W ON W.FICHA= Z.FICHADEDUZ")},
     {36, QStringLiteral("WHERE W.CONTA_SIOPS = A.CONTA_SIOPS")},
     {38, QStringLiteral("AND Z.DTLAN<=:DATAFIM)*-1) AS REALIZADO")}},
    kDeductionTail,
    {{0, QStringLiteral("ORDER BY 2")}},
});

const QueryLine kConsolidatedEntity = {3, QStringLiteral("CAST('0' AS INTEGER) AS EMPRESA,")};

// The consolidated figures: no entity column, no grouping by entity, and the deductions'
// entity sub-select (three lines) gone; every row then has EMPRESA 0.
QueryLines consolidated(const QueryLines& perEntity)
{
    QueryLines lines;
    for (std::size_t i = 0; i < perEntity.size(); ++i) {
        const QString& text = perEntity[i].text;
        if (i == 1) {
            lines.push_back(kConsolidatedEntity);
        } else if (text == u"GROUP BY R.EMPRESA, R.CONTA_SIOPS") {
            lines.push_back({perEntity[i].spaces, QStringLiteral("GROUP BY R.CONTA_SIOPS")});
        } else if (text.startsWith(u"(SELECT FIRST 1 X.EMPRESA")) {
            lines.push_back(kConsolidatedEntity);
            i += 2;
        } else {
            lines.push_back(perEntity[i]);
        }
    }
    return lines;
}

// What a pass reads: its sums and which of their columns go to which generation field.
struct PassSource {
    RevenueSums sums;
    SqlDataSet* dataSet;
    std::vector<std::pair<const char*, const char*>> amounts;  // sums column, generation field
};

PassSource passSource(const PassContext& pass)
{
    Tdm& dm = *pass.dm;
    if (pass.run == RunKind::Bimestral)
        return {RevenueSums::Bimestral, &dm.cdsRECEITAS_BIM, {{"ORCADA_ATUAL", "VALOR1"}, {"REALIZADO", "VALOR2"}}};
    if (pass.firstAnnualPass())
        return {RevenueSums::AnualAnterior, &dm.cdsRECEITAS_ANT,
                {{"ORCADA_INICIAL_ANTERIOR", "VALOR1"}, {"REALIZADO_ANTERIOR", "VALOR2"}}};
    return {RevenueSums::AnualAtual, &dm.cdsRECEITAS, {{"ORCADA_INICIAL_ATUAL", "VALOR3"}}};
}

// The amounts of a code: a code can stand more than once in the sums (a revenue account and a
// deduction account related to it), and every one of its rows counts. The sums are ordered by
// code and stand on the code's first row.
void copyListRow(const DataSet& list, DataSet& target)
{
    for (const char* field : {"TIPO", "CODIGO", "CHAVE", "TAG"})
        target.setValue(field, Value(list.value(field).toString()));
}

} // namespace

QueryLines revenueQueryLines(RevenueSums sums, bool perEntity)
{
    static const std::array<const QueryLines*, 3> tables = {&kAnterior, &kAtual, &kBimestral};
    const QueryLines& lines = *tables[std::size_t(sums)];
    return perEntity ? lines : consolidated(lines);
}

QString revenueQueryText(RevenueSums sums, bool perEntity)
{
    return joinQueryLines(revenueQueryLines(sums, perEntity));
}

void ReceitaBranch::listLoaded(DataSet& list)
{
    list.setIndexFieldNames("CODIGO");
}

void ReceitaBranch::runPass(PassContext& pass)
{
    const PassSource source = passSource(pass);
    SqlDataSet& sums = *source.dataSet;
    pass.openSums(sums, revenueQueryText(source.sums, pass.entity.has_value()));
    // The list is walked once; a code that stands in several rows of the sums (an account and a
    // deduction related to one code) counts with the total of its rows.
    std::vector<std::string> columns;
    for (const auto& amount : source.amounts)
        columns.emplace_back(amount.first);
    const SummedSource totalsByCode(sums, "CODRE", columns);
    DataSet& list = *pass.list;
    DataSet& target = *pass.target;
    if (pass.secondAnnualPass())
        target.setIndexFieldNames("CODIGO");
    for (list.first(); !list.eof(); list.next()) {
        const Value code = list.value("CODIGO");
        const std::vector<double>* totals = code.isNull() ? nullptr : totalsByCode.find(code.string());
        if (totals) {
            // The second annual pass completes the row the first pass left for the code.
            if (pass.secondAnnualPass() && target.locate("CODIGO", code)) {
                target.edit();
            } else {
                // Appended, so that of two rows of a code the one of the first list row is the
                // one the second pass finds and the import file writes first.
                target.append();
                copyListRow(list, target);
            }
            for (std::size_t i = 0; i < totals->size(); ++i)
                target.setFloat(source.amounts[i].second, (*totals)[i]);
            target.post();
            ++pass.rowCount;
        }
        pass.rowDone();
    }
}

} // namespace siops
