#include "generation/logic/ReceitaBranch.h"

#include "data/Udm.h"
#include "generation/logic/GeracaoDados.h"
#include "generation/logic/SummedSource.h"


namespace siops {

namespace {

// The entity column of a consolidated text: every row with EMPRESA 0.
const QueryLine kConsolidatedEntity = {3, QStringLiteral("CAST('0' AS INTEGER) AS EMPRESA,")};

// The head of the revenue part: its entity column, then the code the sums are matched by.
QueryLines revenueHead(bool perEntity)
{
    return {{0, QStringLiteral("SELECT")},
            perEntity ? QueryLine{3, QStringLiteral("R.EMPRESA,")} : kConsolidatedEntity,
            {3, QStringLiteral("R.CONTA_SIOPS AS CODRE,")}};
}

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

QueryLine groupByCode(bool perEntity)
{
    return {0, perEntity ? QStringLiteral("GROUP BY R.EMPRESA, R.CONTA_SIOPS") : QStringLiteral("GROUP BY R.CONTA_SIOPS")};
}

// The entity of a deduction: per entity, the entity of one revenue account booked on the
// deduction's account, the first the server finds; consolidated, 0.
QueryLines deductionEntity(const QString& alias, bool perEntity)
{
    if (!perEntity)
        return {kConsolidatedEntity};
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

const QueryLines kUnion = {{0, QStringLiteral("UNION")}, {0, QStringLiteral("SELECT")}};
const QueryLines kDeductionTail = {{0, QStringLiteral("FROM RECORC_DEDUCOES A")},
                                   {0, QStringLiteral("GROUP BY A.CONTA_SIOPS")}};

// Revenue of the previous exercise: initial budget and collections of every revenue account
// related to a code, then the deduction accounts' budget and collections as negative amounts.
QueryLines anterior(bool perEntity)
{
    return joined({
        revenueHead(perEntity),
        {{3, QStringLiteral("SUM(A.ORCADA_INICIAL) AS ORCADA_INICIAL_ANTERIOR,")},
         {3, QStringLiteral("SUM(A.MES) AS REALIZADO_ANTERIOR")}},
        revenueSource(1),
        {groupByCode(perEntity), {0, QStringLiteral("HAVING (SUM(A.ORCADA_INICIAL) <> 0 or (SUM(A.MES) <> 0))")}},
        kUnion,
        deductionEntity(QStringLiteral("EMPRESANOME"), perEntity),
        {{3, QStringLiteral("A.CONTA_SIOPS,")},
         {3, QStringLiteral("(SUM(A.VALOR)*-1) AS ORCADA_INICIAL_ANTERIOR,")},
         {3, QStringLiteral("((SELECT COALESCE(SUM(Z.VAREC),0) FROM RECEIT Z")},
         {36, QStringLiteral("INNER JOIN RECORC_DEDUCOES W ON W.FICHA= Z.FICHADEDUZ")},
         {36, QStringLiteral("WHERE W.CONTA_SIOPS = A.CONTA_SIOPS")},
         {38, QStringLiteral("AND Z.DTLAN >=:DATAINI AND Z.DTLAN<=:DATAFIM)*-1) AS REALIZADO")}},
        kDeductionTail,
    });
}

// Revenue of the current exercise: the initial budget alone.
QueryLines atual(bool perEntity)
{
    return joined({
        revenueHead(perEntity),
        {{3, QStringLiteral("SUM(A.ORCADA_INICIAL) AS ORCADA_INICIAL_ATUAL")}},
        revenueSource(1),
        {groupByCode(perEntity), {0, QStringLiteral("HAVING (SUM(A.ORCADA_INICIAL) <> 0)")}},
        kUnion,
        deductionEntity(QStringLiteral("EMPRESANOME"), perEntity),
        {{3, QStringLiteral("A.CONTA_SIOPS,")}, {3, QStringLiteral("(SUM(A.VALOR)*-1) AS ORCADA_INICIAL_ATUAL")}},
        kDeductionTail,
    });
}

// The current exercise up to the end of the bimester: updated budget and collections, the
// deductions' budget including their changes up to that day.
QueryLines bimestral(bool perEntity)
{
    return joined({
        revenueHead(perEntity),
        {{3, QStringLiteral("SUM(A.ORCADA_ATUAL) AS ORCADA_ATUAL,")}, {3, QStringLiteral("SUM(A.ATUAL) AS REALIZADO")}},
        revenueSource(0),
        {groupByCode(perEntity), {0, QStringLiteral("HAVING (SUM(A.ORCADA_INICIAL) <> 0 or (SUM(A.MES) <> 0))")}},
        kUnion,
        deductionEntity(QStringLiteral("EMPRESA"), perEntity),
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
}

// The sums a pass reads.
RevenueSums revenueSums(const PassContext& pass)
{
    if (pass.run == RunKind::Bimestral)
        return RevenueSums::Bimestral;
    return pass.firstAnnualPass() ? RevenueSums::AnualAnterior : RevenueSums::AnualAtual;
}

SqlDataSet& revenueSumsDataSet(Tdm& dm, RevenueSums sums)
{
    switch (sums) {
    case RevenueSums::AnualAnterior:
        return dm.cdsRECEITAS_ANT;
    case RevenueSums::AnualAtual:
        return dm.cdsRECEITAS;
    case RevenueSums::Bimestral:
        break;
    }
    return dm.cdsRECEITAS_BIM;
}

} // namespace

QueryLines revenueQueryLines(RevenueSums sums, bool perEntity)
{
    switch (sums) {
    case RevenueSums::AnualAnterior:
        return anterior(perEntity);
    case RevenueSums::AnualAtual:
        return atual(perEntity);
    case RevenueSums::Bimestral:
        break;
    }
    return bimestral(perEntity);
}

const std::vector<std::string>& revenueAmountSources(RevenueSums sums)
{
    static const std::vector<std::string> anterior{"ORCADA_INICIAL_ANTERIOR", "REALIZADO_ANTERIOR"};
    static const std::vector<std::string> atual{"ORCADA_INICIAL_ATUAL"};
    static const std::vector<std::string> bimestral{"ORCADA_ATUAL", "REALIZADO"};
    switch (sums) {
    case RevenueSums::AnualAnterior:
        return anterior;
    case RevenueSums::AnualAtual:
        return atual;
    case RevenueSums::Bimestral:
        break;
    }
    return bimestral;
}

const std::vector<std::string>& revenueAmountTargets(RevenueSums sums)
{
    static const std::vector<std::string> execution{"VALOR1", "VALOR2"};
    static const std::vector<std::string> budget{"VALOR3"};
    return sums == RevenueSums::AnualAtual ? budget : execution;
}

QString revenueQueryText(RevenueSums sums, bool perEntity)
{
    return joinQueryLines(revenueQueryLines(sums, perEntity));
}

void ReceitaBranch::listLoaded(DataSet& list)
{
    list.setIndexFieldNames("CODIGO");
}

int matchRevenueCodes(RevenueSums sums, DataSet& codeList, const SummedSource& totalsByCode, DataSet& generation,
                      const std::function<void()>& rowDone)
{
    const bool completes = sums == RevenueSums::AnualAtual;
    const std::vector<std::string>& targets = revenueAmountTargets(sums);
    if (completes)
        generation.setIndexFieldNames("CODIGO");
    int count = 0;
    for (codeList.first(); !codeList.eof(); codeList.next()) {
        const Value code = codeList.value("CODIGO");
        const std::vector<double>* totals = code.isNull() ? nullptr : totalsByCode.find(code.string());
        if (totals) {
            // The current exercise's budget completes the row the first pass left for the code.
            if (completes && generation.locate("CODIGO", code)) {
                generation.edit();
            } else {
                // Appended, so that of two rows of a code the one of the first list row is the
                // one the second pass finds and the import file writes first.
                generation.append();
                copyListRow(codeList, generation);
            }
            for (std::size_t i = 0; i < totals->size(); ++i)
                generation.setFloat(targets[i], (*totals)[i]);
            generation.post();
            ++count;
        }
        if (rowDone)
            rowDone();
    }
    return count;
}

void ReceitaBranch::runPass(PassContext& pass)
{
    const RevenueSums which = revenueSums(pass);
    SqlDataSet& sums = revenueSumsDataSet(*pass.dm, which);
    pass.openSums(sums, revenueQueryText(which, pass.entity.has_value()));
    // The sums are added up per code in one walk; a code that stands in several rows of them
    // (an account and a deduction related to one code) counts with the total of its rows.
    const SummedSource totalsByCode(sums, "CODRE", revenueAmountSources(which));
    pass.rowCount += matchRevenueCodes(which, *pass.list, totalsByCode, *pass.target, [&pass] { pass.rowDone(); });
}

} // namespace siops
