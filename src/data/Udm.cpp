#include "data/Udm.h"

#include "core/Paths.h"
#include "core/ProfileFile.h"
#include "core/Routines.h"
#include "core/TestaBaseDados.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "core/db/ProductLogin.h"

#include <QAbstractEventDispatcher>
#include <QStringList>
#include <cstdio>

namespace siops {

Tdm* dm = nullptr;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The exercise year of the product family's configuration, as text.
QString configuredYear()
{
    const QString folder = RETORNA_PASTA_INI(QStringLiteral("QORA.INI"), false);
    return ProfileFile(folder + QStringLiteral("QORA.INI")).readString(QStringLiteral("QORA"), QStringLiteral("ano"));
}

QString databaseFile(const QString& year)
{
    return QStringLiteral("QORA") + year + QStringLiteral(".FDB");
}

std::vector<FieldDef> sumsFields(const char* key, int width, const std::vector<const char*>& amounts)
{
    std::vector<FieldDef> fields{FieldDef::integer("EMPRESA"), FieldDef::string(key, width)};
    for (const char* amount : amounts)
        fields.push_back(FieldDef::float64(amount));
    return fields;
}

const std::vector<const char*> kExecution{"PREV_ATUAL", "EMPENHADO", "LIQUIDADO", "PAGO"};

// The health function's expense sums per entity and SIOPS code (or sub-function), from the
// expense procedure over the period. The previous exercise carries the updated appropriation
// (initial plus changes) and what was committed, liquidated and paid; the current exercise
// only the initial appropriation.
const QString kPrevisto = QStringLiteral("SUM((A.DOTAC)+(A.ALTDO)) AS PREV_ATUAL, SUM(A.EMPATUAL) AS EMPENHADO, "
                                         "SUM(A.LIQATUAL) AS LIQUIDADO, SUM(A.PAGOATUAL) AS PAGO");
const QString kDotacao = QStringLiteral("SUM(A.DOTAC) AS DOTACAO");

QString expenseText(const QString& keyColumn, const QString& sums, bool byCategory, const QString& extra)
{
    QStringList lines{QStringLiteral("SELECT D.EMPRESA, ") + keyColumn + QStringLiteral(", ") + sums,
                      QStringLiteral("from DESPESA_NIVEL(:DATAINI,:DATAFIM) AS A"),
                      QStringLiteral("INNER JOIN DESDIS AS D ON D.FICHA=A.FICHA")};
    if (byCategory)
        lines << QStringLiteral("INNER JOIN TABCATEC AS C ON C.CATEC = A.CATEC");
    lines << QStringLiteral("WHERE ") + extra + QStringLiteral(" AND (D.FUNCAO LIKE '10%')")
          << QStringLiteral("GROUP BY 1,2");
    return lines.join(kCrLf);
}

// The previous exercise's expense text keeps only allocations marked 'N'; the others leave out
// those marked 'S'. A NULL mark drops out of all four.
const QString kOnlyN = QStringLiteral("(D.EXTRA = 'N')");
const QString kNotS = QStringLiteral("(NOT D.EXTRA = 'S')");
const QString kCategory = QStringLiteral("C.CONTA_SIOPS AS CATEC");
const QString kSubFunction = QStringLiteral("D.SUBFUNCAO");

// The message box only says that the database was not found; an administrator reads on the
// standard error where the module looked, as whom, and what the engine answered, to tell a
// wrong password from a missing file or a stopped server. The password is never written.
void reportUnreachable(const QString& location, const QString& reason)
{
    const QString report = QStringLiteral("Base de Dados do sistema não encontrada em \"%1\" (usuário %2): %3\n")
                               .arg(location, productLogin(location).userName, reason);
    std::fputs(report.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// After an attachment was lost during an operation the other exercise's attachment is not
// trusted either (a stopped server took both): it is dropped, and connects afresh at its next
// use. Whatever it still held open goes with it.
void connectAfreshAtNextUse(Connection& connection)
{
    try {
        connection.disconnect();
    } catch (const Error&) {
        // An attachment that cannot detach cleanly is dropped all the same.
    }
}

} // namespace

Tdm::Tdm(std::function<void()> requestTermination)
    : qrCliente(Conexao, QStringLiteral("SELECT * FROM CADCLI")),
      qrAux_Atual(Conexao),
      cdsRECEITAS(Conexao, {}, sumsFields("CODRE", 15, {"ORCADA_INICIAL_ATUAL"})),
      cdsRECEITAS_ANT(ConexaoAnt, {}, sumsFields("CODRE", 15, {"ORCADA_INICIAL_ANTERIOR", "REALIZADO_ANTERIOR"})),
      cdsRECEITAS_BIM(Conexao, {}, sumsFields("CODRE", 25, {"ORCADA_ATUAL", "REALIZADO"})),
      cdsDESPESA(Conexao, expenseText(kCategory, kDotacao, true, kNotS), sumsFields("CATEC", 14, {"DOTACAO"})),
      cdsDESPESA_ANT(ConexaoAnt, expenseText(kCategory, kPrevisto, true, kOnlyN), sumsFields("CATEC", 14, kExecution)),
      cdsDESPESA_BIM(Conexao, {}, sumsFields("CATEC", 14, kExecution)),
      cdsSUB(Conexao, expenseText(kSubFunction, kDotacao, false, kNotS), sumsFields("SUBFUNCAO", 3, {"DOTACAO"})),
      cdsSUB_ANT(ConexaoAnt, expenseText(kSubFunction, kPrevisto, false, kNotS), sumsFields("SUBFUNCAO", 3, kExecution)),
      cdsSUB_BIM(Conexao, {}, sumsFields("SUBFUNCAO", 3, kExecution)),
      requestTermination_(std::move(requestTermination))
{
    Conexao.setBeforeConnect([this](Connection& conexao) { ConexaoBeforeConnect(conexao); });
    ConexaoAnt.setBeforeConnect([this](Connection& conexao) { ConexaoAntBeforeConnect(conexao); });
    Conexao.setOnLost([this] { connectAfreshAtNextUse(ConexaoAnt); });
    ConexaoAnt.setOnLost([this] { connectAfreshAtNextUse(Conexao); });
    DataModuleCreate();
    started_ = true;
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
        idleWatch_ = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, [this] { moduleIdle(); });
    dm = this;
}

Tdm::~Tdm()
{
    QObject::disconnect(idleWatch_);
    if (dm == this)
        dm = nullptr;
    for (Connection* connection : {&Conexao, &ConexaoAnt}) {
        try {
            connection->disconnect();
        } catch (const Error&) {
            // The module is going away; a connection that cannot detach cleanly goes with it.
        }
    }
}

void Tdm::DataModuleCreate()
{
    try {
        qrCliente.open();
    } catch (const Error&) {
        // Without the current exercise's database the module has said so and is ending.
        if (!terminationRequested_)
            throw;
    }
}

void Tdm::moduleIdle()
{
    Conexao.checkAtNextUse();
    ConexaoAnt.checkAtNextUse();
}

void Tdm::ConexaoBeforeConnect(Connection& conexao)
{
    const QString arquivo = databaseFile(configuredYear());
    const QString location = RETORNA_CAMINHO(QStringLiteral("B")) + arquivo;
    QString reason;
    if (!TESTA_BASE_DADOS(arquivo, QStringLiteral("D"), &reason)) {
        reportUnreachable(location, reason);
        // Once the module runs, a connect that fails (the server still down after an outage)
        // ends only the operation that needed it: the user's unsaved work stays, and a later
        // operation tries again.
        if (started_)
            throw DatabaseUnreachable(
                QStringLiteral("Não foi possível conectar à base de dados do exercício atual \"%1\": %2\n"
                               "O sistema continua aberto: tente de novo quando a base de dados estiver acessível.")
                    .arg(location, reason));
        // Nothing works without the current exercise: say so, end the module, and leave the
        // connection unopened rather than let the client fail on the missing file.
        showBox(QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado."),
                QStringLiteral("Erro na Base de Dados"), MessageIcon::Error);
        terminationRequested_ = true;
        if (requestTermination_)
            requestTermination_();
        throw Abort();
    }
    conexao.params() = productLogin(location);
}

void Tdm::ConexaoAntBeforeConnect(Connection& conexao)
{
    const QString arquivo = databaseFile(QString::number(yearNumber(configuredYear()) - 1));
    if (!TESTA_BASE_DADOS(arquivo, QStringLiteral("DA"))) {
        // Reports of the previous exercise come out incomplete; the open that asked fails.
        showInformation(QStringLiteral("Não foi encontrada a Base de Dados do ano Anterior ! Alguns relatórios "
                                       "ficarão incompletos sem essas informações!"));
        throw Abort();
    }
    conexao.params() = productLogin(RETORNA_CAMINHO(QStringLiteral("BA")) + arquivo);
}

} // namespace siops
