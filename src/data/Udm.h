#pragma once

#include "core/db/Connection.h"
#include "core/db/SqlDataSet.h"

#include <QMetaObject>
#include <functional>

namespace siops {

// The current exercise's database could not be reached at a connect after the start-up (the
// server still down after an outage, the database taken away): the operation that needed it
// ends with this error and its reason, and the module stays open for the user to try again.
class DatabaseUnreachable : public Error {
public:
    using Error::Error;
};

// The data module: the connections to the current and the previous exercise's databases and
// the datasets through which the windows read the entity's settings and the summed budget
// figures. Created once at start-up, before any window, and reached through `dm`.
//
// Outages. Whenever the module sits idle waiting for the user, both connections are told to
// check their attachment before their next use, so that one that died meanwhile (the server
// restarted overnight, an administrator cut it) is replaced without a word. An attachment lost
// during an operation ends that operation with ConnectionLost, and both connections connect
// afresh at their next use, so the next operation works once the server is back.
//
// Each summing dataset stands for the SQL dataset, provider and client dataset chain of its
// name: its connection, its field list (which fixes the names and types a replaced command
// text must return) and, for four of them, the designed command text. The runs set DATAINI and
// DATAFIM through params(), replace the command text where they have their own, and open.
class Tdm {
public:
    // requestTermination is how the application ends itself: called when the current
    // exercise's database cannot be reached at the start-up, after the module has said so.
    explicit Tdm(std::function<void()> requestTermination = {});
    // Disconnects Conexao, then ConexaoAnt.
    ~Tdm();
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    // Whether the module has asked the application to end (the current exercise's database is
    // missing at the start-up). The connection attempt that found it failed with the silent
    // abort, and the datasets that needed the connection stay closed.
    bool terminationRequested() const { return terminationRequested_; }

    // The module waits for the user: both connections check their attachment before their
    // next use. Called whenever the event loop of the thread that made the data module is
    // about to wait.
    void moduleIdle();

    // The current exercise ("QORA" + ano + ".FDB" at path code "B") and the previous one
    // (year − 1 at "BA"). Each connect runs its before-connect handler again.
    Connection Conexao;
    Connection ConexaoAnt;

    // The entity's settings: every column of CADCLI, one row. Opened at creation.
    SqlDataSet qrCliente;
    // A query on Conexao with no text of its own: the runs' relationship counts (column TOT).
    SqlDataSet qrAux_Atual;

    SqlDataSet cdsRECEITAS;     // Conexao: EMPRESA, CODRE (15), ORCADA_INICIAL_ATUAL
    SqlDataSet cdsRECEITAS_ANT; // ConexaoAnt: EMPRESA, CODRE (15), ORCADA_INICIAL_ANTERIOR, REALIZADO_ANTERIOR
    SqlDataSet cdsRECEITAS_BIM; // Conexao: EMPRESA, CODRE (25), ORCADA_ATUAL, REALIZADO
    SqlDataSet cdsDESPESA;      // Conexao: EMPRESA, CATEC (14), DOTACAO
    SqlDataSet cdsDESPESA_ANT;  // ConexaoAnt: EMPRESA, CATEC (14), PREV_ATUAL, EMPENHADO, LIQUIDADO, PAGO
    SqlDataSet cdsDESPESA_BIM;  // Conexao: as cdsDESPESA_ANT
    SqlDataSet cdsSUB;          // Conexao: EMPRESA, SUBFUNCAO (3), DOTACAO
    SqlDataSet cdsSUB_ANT;      // ConexaoAnt: EMPRESA, SUBFUNCAO (3), PREV_ATUAL, EMPENHADO, LIQUIDADO, PAGO
    SqlDataSet cdsSUB_BIM;      // Conexao: as cdsSUB_ANT

    void ConexaoBeforeConnect(Connection& conexao);
    void ConexaoAntBeforeConnect(Connection& conexao);

private:
    void DataModuleCreate();

    std::function<void()> requestTermination_;
    bool terminationRequested_ = false;
    bool started_ = false; // the start-up's connect is done
    QMetaObject::Connection idleWatch_;
};

// The single data module of the running module; null until it is created.
extern Tdm* dm;

} // namespace siops
