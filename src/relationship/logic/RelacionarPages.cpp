/*
 * Makes the parts of a relationship page from the kind's table: the dataset over the kind's query,
 * the provider over its update table and keys, and the captions and messages for a period. The
 * file also saves a page in one transaction on its own connection.
 */
#include "relationship/logic/RelacionarPages.h"

#include "core/Routines.h"
#include "core/db/TransactionScope.h"

namespace siops {

QString relacionarCommandText(RelacionarTipo tipo)
{
    return relacionarKind(tipo).commandLines.join(QStringLiteral("\r\n"));
}

RelacionarPageDataSet::RelacionarPageDataSet(Connection& connection, RelacionarTipo tipo)
    : SqlDataSet(connection, relacionarCommandText(tipo), relacionarKind(tipo).fields)
{
    setIndexFieldNames(relacionarKind(tipo).indexFieldNames);
}

Provider relacionarProvider(Connection& connection, RelacionarTipo tipo)
{
    const RelacionarKind& kind = relacionarKind(tipo);
    return Provider(connection, kind.updateTable, kind.keyFields);
}

QString relacionarPeriodCaption(RelacionarPeriodo periodo, const QString& mexer)
{
    if (periodo == RelacionarPeriodo::Atual)
        return QStringLiteral("Bimestral/Anual - Exercicio Atual - ") + mexer;
    // The previous exercise's caption shows the year before mexer, so mexer must convert to a
    // whole number.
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
    // Only 1 takes the singular: 1 gives "1 conta", 3 gives "3 contas", and 0 also takes the
    // plural.
    const QString accounts = refused == 1 ? QStringLiteral("1 conta") : QStringLiteral("%1 contas").arg(refused);
    return QStringLiteral("O banco de dados recusou %1. Nenhuma alteração foi salva.").arg(accounts);
}

QString registrosEncontrados(int count)
{
    return QString::number(count) + QStringLiteral(" Registro Encontrados...");
}

SaveResult saveRelacionarPage(SqlDataSet& page, Provider& provider)
{
    // A row still in Edit or Insert is not in the change log until posted, and would be left out
    // of the save.
    if (page.state() == DataSet::State::Edit || page.state() == DataSet::State::Insert)
        page.post();
    SaveResult result;
    {
        TransactionScope transaction(page.connection());
        // With no changes applyUpdates is skipped and refused stays 0, so an empty transaction
        // commits.
        if (page.changeCount() > 0)
            result.refused = provider.applyUpdates(page);
        if (result.committed()) {
            transaction.commit();
            // The change log is merged only after the commit, so a rollback leaves every change
            // pending for another try.
            page.mergeChangeLog();
        } else {
            transaction.rollback();
        }
    }
    // Runs after the transaction's scope has closed.
    page.first();
    return result;
}

} // namespace siops
