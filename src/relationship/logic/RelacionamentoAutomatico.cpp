/*
 * Builds the SQL that derives a SIOPS code for each revenue account or expense category from a
 * year's figures, and applies those codes to a page. runAutomaticRelationship finds the year,
 * reloads the code list, then inside the wait callback reruns the query on the derived dataset and
 * passes its rows to relateFromDerivedCodes. That function fills unrelated page rows through
 * AccountPrefixWalk. Every filled row stays pending; nothing here writes to the database.
 */
#include "relationship/logic/RelacionamentoAutomatico.h"

#include "core/Routines.h"
#include "core/base/MessageService.h"
#include "core/db/SqlDataSet.h"
#include "relationship/logic/AccountPrefixWalk.h"
#include "relationship/logic/CodeList.h"

namespace siops {

namespace {

// The arguments of a summing procedure over the whole year, dates as the database takes them:
// 01.01.2014','31.12.2014 (the quotes around them belong to the query).
QString wholeYear(const QString& year)
{
    // For year Y this gives 01.01.Y','31.12.Y. The query supplies the outer quotes, so the
    // procedure receives two separate string arguments.
    return QStringLiteral("01.01.") + year + QStringLiteral("','31.12.") + year;
}

} // namespace

QString revenueDerivationQuery(int year)
{
    const QString y = QString::number(year);
    // The first branch takes allocations with figures in a month other than 0, outside the 9510
    // accounts, and prefixes "4." to the first 13 characters of N7. The second takes deduction
    // records that refer to a 9510 account, replacing the first character of the deduction's CODRE
    // with '9'. Both remove dots, and UNION drops rows repeated between the branches.
    return QStringLiteral("SELECT    TRIM(R.CODRE) AS CODIGO,    REPLACE(('4.'||TRIM(SUBSTRING(COALESCE(A.N7, '') "
                          "FROM 1 FOR 13))), '.', '') AS SIOPS  FROM RECEITA_NIVEL('")
        + wholeYear(y)
        + QStringLiteral("') A "
                         " INNER JOIN RECDIS R ON R.FICHA = A.FICHA "
                         " WHERE "
                         "     (R.EXTRA = 'N') "
                         " AND (A.MES <> 0) "
                         " AND (SUBSTRING(R.CODRE FROM 1 FOR 4) <> '9510') "
                         "GROUP BY R.CODRE, SUBSTRING(COALESCE(A.N7, '') FROM 1 FOR 13) "
                         "UNION "
                         "SELECT "
                         "   TRIM(R.CODRE) AS CODIGO, "
                         "   REPLACE(('4.'||CAST('9'||TRIM(SUBSTRING(D.CODRE FROM 2 FOR 14)) AS VARCHAR(15))), '.', '') "
                         "AS SIOPS "
                         "FROM RECEIT A "
                         "INNER JOIN RECORC_DEDUCOES D ON D.FICHA = A.FICHADEDUZ "
                         "INNER JOIN RECDIS R ON R.FICHA  = D.FICHA "
                         "INNER JOIN RECTAB T ON T.CODRE  = D.CODRE "
                         "WHERE "
                         "    (R.EXTRA = 'N') "
                         "AND (SUBSTRING(D.CODRE_REF FROM 1 FOR 4) = '9510') "
                         "AND (T.VALIDO = 'S') "
                         "AND (A.DTLAN >= '01.01.")
        + y + QStringLiteral("' AND A.DTLAN <= '31.12.") + y
        + QStringLiteral("') "
                         "GROUP BY R.CODRE, ('4.'||CAST('9'||TRIM(SUBSTRING(D.CODRE FROM 2 FOR 14)) AS VARCHAR(15)))");
}

QString expenseDerivationQuery(int year)
{
    return QStringLiteral("SELECT   DISTINCT   TRIM(A.CATEC) AS CODIGO,   REPLACE(('3.'||TRIM(A.CATEC)||'00'), '.', '') "
                          "AS SIOPS from DESPESA_NIVEL('")
        + wholeYear(QString::number(year))
        + QStringLiteral("') AS A "
                         "INNER JOIN DESDIS AS D ON D.FICHA=A.FICHA "
                         "WHERE "
                         "    (NOT D.EXTRA = 'S') "
                         "AND (D.FUNCAO LIKE '10%')");
}

int derivationYear(const QString& mexer, bool previousExercise)
{
    // With mexer "Y", the current-exercise page uses Y and the previous one Y-1.
    return wholeNumber(mexer) - (previousExercise ? 1 : 0);
}

int relateFromDerivedCodes(DataSet& page, RelacionarTipo tipo, DataSet& derived, DataSet& codeList)
{
    int filled = 0;
    // Starting and ending on the first row means the result does not depend on where the user
    // stood.
    page.first();
    {
        // One walk serves every derived row and ends before the page returns to its first row.
        AccountPrefixWalk walk(page, tipo);
        for (derived.first(); !derived.eof(); derived.next()) {
            const std::string& code = derived.asString("SIOPS");
            // Codes missing from the code list are skipped. fillUnrelated returns how many rows it
            // filled, and those counts are summed.
            if (isValidCode(codeList, code))
                filled += walk.fillUnrelated(derived.asString("CODIGO"), code);
        }
    }
    page.first();
    return filled;
}

void runAutomaticRelationship(const RelacionamentoAutomatico& run)
{
    // The year is converted before the kind is checked, so a mexer that is not a whole number
    // raises even on a deduction page.
    const int year = derivationYear(run.readExercise(), run.previousExercise);
    if (!relacionarKind(run.tipo).automaticAndFileButtons)
        return;
    // The list is reloaded from its file on every run; a failure is reported and stops the run
    // before any query.
    if (!loadCodeListOrWarn(run.codeList, run.listFile))
        return;
    run.whileWaiting([&] {
        // Closing first lets the dataset reopen with a query for the year just computed.
        run.derived.close();
        run.derived.setCommandText(run.tipo == RelacionarTipo::Receita ? revenueDerivationQuery(year)
                                                                    : expenseDerivationQuery(year));
        run.derived.open();
        relateFromDerivedCodes(run.page, run.tipo, run.derived, run.codeList);
    });
    // Shown only when whileWaiting returns normally; an error thrown inside it skips this message.
    showMessage(QStringLiteral("Relacionamento Automático Executado com Sucesso!"));
}

} // namespace siops
