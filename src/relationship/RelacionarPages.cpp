/*
 * Describes the Receita, Despesa and Deducao relationship pages and saves one of them. For each
 * RelacionarTipo it gives the SQL text, the field definitions, the index field, the update table
 * and the key fields. RelacionarPageDataSet builds its query and fields from the kind, and
 * relacionarProvider builds the matching writer; the editor pairs the two per page and hands both
 * to saveRelacionarPage. The save posts any open edit and applies the change log inside one
 * transaction. It commits and merges only when no row was refused; otherwise it rolls back and the
 * changes stay pending. The remaining helpers build the captions and messages the editor shows.
 */
#include "relationship/RelacionarPages.h"

#include "core/Routines.h"
#include "core/db/Transaction.h"
#include "relationship/CodeList.h"

#include <QStringList>

namespace siops {
namespace {

QString joinedLines(const QStringList& lines)
{
    // CR LF goes between the lines. The empty QString in the Despesa query becomes a blank line,
    // which the SQL text tolerates.
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

QString relacionarCommandText(RelacionarTipo tipo)
{
    // Every kind selects CONTA_SIOPS first, so column 0 of every page holds the SIOPS account; the
    // editor's bad-code check reads valueAt(row, 0) on that assumption.
    switch (tipo) {
    case RelacionarTipo::Receita:
        // Receita keeps RECDIS rows with EXTRA='N' whose CODRE does not begin with '9510'. Those
        // prefixed codes are the ones the Deducao query keeps through CODRE_REF instead.
        return joinedLines({
            QStringLiteral("SELECT"),
            QStringLiteral("  RECDIS.CONTA_SIOPS,"),
            QStringLiteral("  RECDIS.FICHA,"),
            QStringLiteral("  RECDIS.CODRE,"),
            QStringLiteral("  RECTAB.NOMRE"),
            QStringLiteral("FROM RECDIS"),
            QStringLiteral("INNER JOIN RECTAB ON RECTAB.CODRE=RECDIS.CODRE"),
            QStringLiteral("WHERE"),
            QStringLiteral("        (RECDIS.EXTRA='N')"),
            QStringLiteral("AND (SUBSTRING(RECDIS.CODRE FROM 1 FOR 4) <> '9510')"),
            QStringLiteral("order by RECDIS.CODRE"),
        });
    case RelacionarTipo::Despesa:
        // A TABCATEC row shows when some DESDIS row with its CATEC, or some DESPES row joined to
        // DESDIS by FICHA, has FUNCAO beginning with '10' and EXTRA not 'S'. A null EXTRA fails
        // "NOT ... = 'S'" in SQL and does not count. EXISTS yields one row per CATEC however many
        // rows match.
        return joinedLines({
            QStringLiteral("SELECT"),
            QStringLiteral("  T.CONTA_SIOPS,"),
            QStringLiteral("  T.CATEC,"),
            QStringLiteral("  UPPER(T.NOME) AS NOME"),
            QString(),
            QStringLiteral("FROM TABCATEC AS T"),
            QStringLiteral("WHERE"),
            QStringLiteral("    ("),
            QStringLiteral("     (EXISTS (SELECT Z.CATEC FROM DESDIS Z WHERE"),
            QStringLiteral("                                              (Z.CATEC = T.CATEC)"),
            QStringLiteral("                                          AND (NOT Z.EXTRA = 'S')"),
            QStringLiteral("                                          AND (Z.FUNCAO LIKE '10%')))"),
            QStringLiteral("     or"),
            QStringLiteral("     (EXISTS (SELECT Z.CATEC FROM DESPES Z"),
            QStringLiteral("                             INNER JOIN DESDIS D ON D.FICHA = Z.FICHA"),
            QStringLiteral("                                           WHERE"),
            QStringLiteral("                                              (Z.CATEC = T.CATEC)"),
            QStringLiteral("                                          AND (NOT D.EXTRA = 'S')"),
            QStringLiteral("                                          AND (D.FUNCAO LIKE '10%')))"),
            QStringLiteral("     )"),
            QStringLiteral("ORDER BY T.CATEC"),
        });
    case RelacionarTipo::Deducao:
        // There is no ORDER BY here; the only order given for this page is the CODRE_REF index
        // field that RelacionarPageDataSet sets.
        return joinedLines({
            QStringLiteral("SELECT"),
            QStringLiteral("   D.CONTA_SIOPS,"),
            QStringLiteral("   D.FICHA,"),
            QStringLiteral("   D.CODRE_REF,"),
            QStringLiteral("   T.NOMRE"),
            QStringLiteral("FROM RECORC_DEDUCOES D"),
            QStringLiteral("INNER JOIN RECDIS R ON R.FICHA  = D.FICHA"),
            QStringLiteral("INNER JOIN RECTAB T ON T.CODRE  = D.CODRE"),
            QStringLiteral("WHERE"),
            QStringLiteral("    (R.EXTRA = 'N')"),
            QStringLiteral("AND (SUBSTRING(D.CODRE_REF FROM 1 FOR 4) = '9510')"),
        });
    }
    // Reached only with a value outside the three enum cases; the command text is then empty.
    return {};
}

std::vector<FieldDef> relacionarFields(RelacionarTipo tipo)
{
    // On Receita and Deducao every other field is read-only and required, which leaves CONTA_SIOPS
    // the only editable one. Despesa's CATEC and NOME carry no read-only flag.
    const FieldDef contaSiops = FieldDef::string("CONTA_SIOPS", 25);
    switch (tipo) {
    case RelacionarTipo::Receita:
        return {contaSiops, FieldDef::integer("FICHA").withReadOnly().withRequired(),
                FieldDef::string("CODRE", 25).withReadOnly().withRequired(),
                FieldDef::string("NOMRE", 60).withReadOnly().withRequired()};
    case RelacionarTipo::Despesa:
        return {contaSiops, FieldDef::string("CATEC", 12), FieldDef::string("NOME", 60).withRequired()};
    case RelacionarTipo::Deducao:
        return {contaSiops, FieldDef::integer("FICHA").withReadOnly().withRequired(),
                FieldDef::string("CODRE_REF", 25).withReadOnly().withRequired(),
                FieldDef::string("NOMRE", 60).withReadOnly().withRequired()};
    }
    return {};
}

std::string relacionarIndexFieldNames(RelacionarTipo tipo)
{
    // Despesa gets an empty index field name, so its rows keep the query's ORDER BY T.CATEC.
    switch (tipo) {
    case RelacionarTipo::Receita:
        return "CODRE";
    case RelacionarTipo::Deducao:
        return "CODRE_REF";
    case RelacionarTipo::Despesa:
        break;
    }
    return {};
}

QString relacionarUpdateTable(RelacionarTipo tipo)
{
    // The table must agree with relacionarKeyFields: RECDIS is keyed by FICHA, RECORC_DEDUCOES by
    // FICHA plus CODRE_REF, and TABCATEC by CATEC.
    switch (tipo) {
    case RelacionarTipo::Receita:
        return QStringLiteral("RECDIS");
    case RelacionarTipo::Deducao:
        return QStringLiteral("RECORC_DEDUCOES");
    case RelacionarTipo::Despesa:
        break;
    }
    return QStringLiteral("TABCATEC");
}

std::vector<std::string> relacionarKeyFields(RelacionarTipo tipo)
{
    // Despesa, and any value outside the enum, falls through to the CATEC key.
    switch (tipo) {
    case RelacionarTipo::Receita:
        return {"FICHA"};
    case RelacionarTipo::Deducao:
        return {"FICHA", "CODRE_REF"};
    case RelacionarTipo::Despesa:
        break;
    }
    return {"CATEC"};
}

QString relacionarCodeListFile(RelacionarTipo tipo)
{
    // Receita and Deducao share one code list file; only Despesa has its own.
    return tipo == RelacionarTipo::Despesa ? kListaDespesa : kListaReceita;
}

RelacionarPageDataSet::RelacionarPageDataSet(Connection& connection, RelacionarTipo tipo)
    : SqlDataSet(connection, relacionarCommandText(tipo), relacionarFields(tipo))
{
    // The index is set after the base is built from the same tipo, so the query text, the fields
    // and the index always describe one kind.
    setIndexFieldNames(relacionarIndexFieldNames(tipo));
}

Provider relacionarProvider(Connection& connection, RelacionarTipo tipo)
{
    return Provider(connection, relacionarUpdateTable(tipo), relacionarKeyFields(tipo));
}

QString relacionarPeriodCaption(RelacionarPeriodo periodo, const QString& mexer)
{
    if (periodo == RelacionarPeriodo::Atual)
        return QStringLiteral("Bimestral/Anual - Exercicio Atual - ") + mexer;
    // The previous exercise is MEXER minus one: for a MEXER of "100" the caption ends in "99".
    return QStringLiteral("Anual - Exercicio Anterior - ") + QString::number(wholeNumber(mexer) - 1);
}

QString relacionarSavedMessage(RelacionarPeriodo periodo)
{
    return periodo == RelacionarPeriodo::Atual
               ? QStringLiteral("Alteração Salva Com Sucesso [Bimestral/Anual - Exercicio Atual]")
               : QStringLiteral("Alteração Salva Com Sucesso [Anual - Exercicio Anterior]");
}

QString contasRecusadasMessage(int refused)
{
    // The singular is used only for exactly one: 1 gives "1 conta", 3 gives "3 contas".
    const QString accounts = refused == 1 ? QStringLiteral("1 conta") : QStringLiteral("%1 contas").arg(refused);
    return QStringLiteral("O banco de dados recusou %1. Nenhuma alteração foi salva.").arg(accounts);
}

QString registrosEncontrados(int count)
{
    return QString::number(count) + QStringLiteral(" Registro Encontrados...");
}

SaveResult saveRelacionarPage(SqlDataSet& page, Provider& provider)
{
    // An open edit or insert is posted first, so it enters the change log that changeCount and
    // applyUpdates read.
    if (page.state() == DataSet::State::Edit || page.state() == DataSet::State::Insert)
        page.post();
    SaveResult result;
    {
        TransactionScope transaction(page.connection());
        // With no changes nothing is sent, and the outcome rests on a default-built SaveResult.
        if (page.changeCount() > 0)
            result.refused = provider.applyUpdates(page);
        // The change log is merged only after the commit. A refused save is rolled back and leaves
        // every change pending in the page for another try.
        if (result.committed()) {
            transaction.commit();
            page.mergeChangeLog();
        } else {
            transaction.rollback();
        }
    }
    // The page returns to its first row after every save, committed or not.
    page.first();
    return result;
}

} // namespace siops
