#pragma once

#include "core/dataset/Value.h"
#include "core/db/Provider.h"
#include "core/db/SqlDataSet.h"
#include "relationship/logic/RelacionarTipo.h"

#include <QString>
#include <string>
#include <vector>

namespace siops {

// The relationship editor's pages: for each kind of account (revenue, revenue deduction,
// expense) the page dataset over the kind's query and the provider that writes a changed SIOPS
// code back, both as the kind's table says. The same design serves the current exercise's page
// (on Conexao) and the previous exercise's page (on ConexaoAnt).

// The query of a kind, its lines joined by CR LF as the product family stores it.
QString relacionarCommandText(RelacionarTipo tipo);

// A page's dataset as designed, on the connection of its exercise.
struct RelacionarPageDataSet : SqlDataSet {
    RelacionarPageDataSet(Connection& connection, RelacionarTipo tipo);
};

// The provider that writes a page's changed codes back to its exercise's database.
Provider relacionarProvider(Connection& connection, RelacionarTipo tipo);

// The two exercises a kind has a page for.
enum class RelacionarPeriodo { Atual = 0, Anterior = 1 };

// The tab caption of a period page for the exercise year Y (CADCLI.mexer): the current
// exercise's page feeds both generations, the previous one's only the annual files.
QString relacionarPeriodCaption(RelacionarPeriodo periodo, const QString& mexer);

// The message after a save of a period page has been committed.
QString relacionarSavedMessage(RelacionarPeriodo periodo);

// The warning after a save in which the database refused rows: the whole save was undone.
QString contasRecusadasMessage(int refused);

// The status bar's text for a page of count accounts.
QString registrosEncontrados(int count);

// What became of a save.
struct SaveResult {
    int refused = 0; // rows the database refused; then nothing of the save was kept
    bool committed() const { return refused == 0; }
};

// Sends every pending change of the page to its database in one transaction on the page's
// connection: a row being edited is posted first; each changed row becomes one UPDATE by its
// keys; when the database refuses none, the transaction commits and the changes stop being
// pending; when it refuses any, the whole transaction is rolled back and every change stays
// pending, so the user can mend the refused rows and save again. An error on the way rolls the
// transaction back before it reaches the caller, changes still pending. A save that ran to
// its end, committed or not, leaves the page on its first row.
SaveResult saveRelacionarPage(SqlDataSet& page, Provider& provider);

} // namespace siops
