/*
 * Drives "Gerar Arquivos" from the window's options to the collector files. run() blocks re-entry
 * and counts runs in progress; Steps then checks the municipality, entity, year and relationships,
 * saves the settings and picks the file version code. Each ticked branch loads its code list into
 * QrAux1, builds its generation dataset and makes one pass per period: two in the annual run
 * (previous year, then the run's year), one in the bimonthly run. After each pass the intermediate
 * file is saved. A branch with rows is written as an import file through the replaceable file
 * writer, and its name is kept for the interruption message.
 */
#include "generation/logic/GenerationRun.h"

#include "core/Paths.h"
#include "core/ProfileFile.h"
#include "core/RegionalSettings.h"
#include "core/Routines.h"
#include "core/base/AtomicFile.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "core/dataset/DataPacket.h"
#include "data/Udm.h"
#include "generation/logic/ArquivoImportacao.h"
#include "generation/logic/GeracaoDados.h"
#include "generation/logic/QueryText.h"
#include "generation/logic/SiopsSettings.h"
#include "relationship/logic/CodeList.h"

#include <QScopeGuard>

namespace siops {

namespace run_messages {
// Defined here and declared extern in the header, so code outside this file can compare against
// the exact text a run shows.
const QString kIbgeVazio = QStringLiteral("Informe o Código do Municípo, Antes de Gerar o Arquivo!");
const QString kIbgeInvalido = QStringLiteral("Código do Município inválido!");
const QString kEmpresaInvalida = QStringLiteral("Código da Entidade Contábil inválido!");
const QString kSemReceita =
    QStringLiteral("Nenhuma Conta de Receita foi Relacionada! Acesse o Menu Relacionamento das Tabelas!");
const QString kSemDespesa = QStringLiteral(
    "Nenhuma Conta de Despesa foi Relacionada! Acesse o Menu Relacionamento das Tabelas!\r\r"
    "Na Ultima versão mudamos a maneira de relacionar as contas de Despesa, favor Relacionar novamente caso já "
    "tenha feito essa operação");
const QString kSemBimestre = QStringLiteral("Escolha o Bimestre de Referência !");
const QString kSextoBimestre = QStringLiteral(
    "Disponível Somente até o Quinto Bimestre para o SIOPS !\r\n\r\n"
    "Para gerar o arquivo do 6º Bimetre, use a opção ANUAL\r\nacessando o sistema no exercício seguinte.\r\n\r\n"
    "para o 6º Bimetre é necessário informações do Orçamento\r\npresentes no Exercício seguinte.");
const QString kBimestre2014 = QStringLiteral("Nenhum Bimestre Liberado para o SIOPS 2014 !");
const QString kSemVersao =
    QStringLiteral("Informe o Número da Versão do Coletor do SIOPS, Antes de Gerar o Arquivo!");
const QString kListaAusente = QStringLiteral(
    "Arquivo de Parametro Não Encontrado!\r\nFaça uma Atualização do Módulo \"Arquivos Auxiliares (Tabdef)\"");
const QString kSucesso = QStringLiteral("Arquivos Gerados Com Sucesso!");
} // namespace run_messages

using namespace run_messages;

namespace {

const QString kAtencao = QStringLiteral("Atenção");

// Shared by every GenerationRun object, not kept per window. run() raises it and its final reset
// lowers it, so anyInProgress is true only while some run() is still on the stack.
int runsInProgress = 0;

void attention(const QString& text)
{
    showBox(text, kAtencao, MessageIcon::Information);
}

// Whether the revenue count finds related revenue rows of the year: the annual run counts
// every row of the year's revenue procedure, the bimonthly run only rows with a movement in the
// month. The year stands inside the date literals, so it must be a whole number first.
QString revenueCountText(RunKind run, const QString& ano)
{
    // wholeNumber raises on a year that is no whole number before any text is built. Turning the
    // number back with QString::number means only its decimal digits reach the date literals.
    const QString year = QString::number(wholeNumber(ano));
    QString text = QStringLiteral("SELECT   COUNT(R.CONTA_SIOPS) AS TOT  FROM RECEITA_NIVEL('01.01.") + year
                   + QStringLiteral("','31.12.") + year + QStringLiteral("') A ")
                   + QStringLiteral(" INNER JOIN RECDIS R ON R.FICHA = A.FICHA ") + QStringLiteral(" WHERE ")
                   + QStringLiteral("     (R.EXTRA = 'N') ");
    // Only the bimonthly count leaves out rows whose MES is 0; the annual count takes them too.
    if (run == RunKind::Bimestral)
        text += QStringLiteral(" AND (A.MES <> 0) ");
    return text + QStringLiteral(" AND (NOT R.CONTA_SIOPS IS NULL)");
}

// The expense categories with a relationship that a health allocation (function 10, not
// marked extra-budgetary) uses, directly or through its commitments.
QString expenseCountText()
{
    // NOT Z.EXTRA = 'S' admits any other flag. A NULL EXTRA makes the comparison unknown, so such
    // rows are not counted in either EXISTS branch.
    return joinQueryLines({
        {0, QStringLiteral("SELECT   COUNT(T.CONTA_SIOPS) AS TOT FROM TABCATEC AS T WHERE")},
        {4, QStringLiteral("(")},
        {5, QStringLiteral("(EXISTS (SELECT Z.CATEC FROM DESDIS Z WHERE")},
        {46, QStringLiteral("(Z.CATEC = T.CATEC)")},
        {42, QStringLiteral("AND (NOT Z.EXTRA = 'S')")},
        {42, QStringLiteral("AND (Z.FUNCAO LIKE '10%')))")},
        {5, QStringLiteral("or")},
        {5, QStringLiteral("(EXISTS (SELECT Z.CATEC FROM DESPES Z")},
        {29, QStringLiteral("INNER JOIN DESDIS D ON D.FICHA = Z.FICHA")},
        {43, QStringLiteral("WHERE")},
        {46, QStringLiteral("(Z.CATEC = T.CATEC)")},
        {42, QStringLiteral("AND (NOT D.EXTRA = 'S')")},
        {42, QStringLiteral("AND (D.FUNCAO LIKE '10%')))")},
        {5, QStringLiteral(") AND (NOT T.CONTA_SIOPS IS NULL)")},
    });
}

// A municipality code becomes part of file names: a separator or a control character in it
// would put the collector files somewhere else than the chosen folder.
bool validMunicipalityCode(const QString& ibge)
{
    // Only path separators and control characters are refused. An empty code passes here, which is
    // why municipalityAndEntityAccepted checks for a blank one first.
    for (const QChar c : ibge) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QDate periodDate(const QString& text)
{
    // Callers build these texts as day, month and year; how they parse depends on the current
    // regional settings.
    return RegionalSettings::current().parseShortDate(text);
}

// A run that lost its database half-way leaves a mixed set in the output folder: the files it
// wrote before the loss beside older ones. The message names the new ones, so that nobody takes
// the set for a whole one.
Error interruptedRun(const Error& cause, const QStringList& written)
{
    QString text = QStringLiteral("A geração dos arquivos foi interrompida.\n") + cause.text() + QStringLiteral("\n\n");
    // With no file written, the message says so. Otherwise each written name is on its own line,
    // in the order the branches wrote them.
    if (written.isEmpty())
        text += QStringLiteral("Nenhum arquivo do coletor foi gravado nesta geração.");
    else
        text += QStringLiteral("Arquivos do coletor gravados nesta geração antes da interrupção (o conjunto está "
                               "incompleto; os demais arquivos da pasta são de gerações anteriores):\n")
                + written.join(u'\n');
    // The cause's engine code is passed on, so the error report still shows the database's own
    // code.
    return Error(text, cause.engineCode());
}

} // namespace

QStringList bimesterItems()
{
    // bimonthly() reads each item's first character as the bimester's digit and its first six
    // characters as the label, so the items must keep that shape.
    return {QStringLiteral("1º Bimestre (Janeiro -  Fevereiro)"), QStringLiteral("2º Bimestre (Março - Abril)"),
            QStringLiteral("3º Bimestre (Maio - Junho)"),         QStringLiteral("4º Bimestre (Julho - Agosto)"),
            QStringLiteral("5º Bimestre (Setembro - Outubro)"),   QStringLiteral("6º Bimestre (Novembro - Dezembro)")};
}

DataSet& GenerationDataSets::generation(BranchKind kind)
{
    switch (kind) {
    case BranchKind::Receita:
        return cdsGERAR_REC;
    case BranchKind::Despesa:
        return cdsGERAR_DES;
    case BranchKind::SubFuncao:
        // Breaking out instead of returning lets the return after the switch also serve any value
        // outside the three kinds.
        break;
    }
    return cdsGERAR_DES_SUB;
}

void PassContext::rowDone()
{
    // onRowDone is empty unless the run set it, so calling rowDone never needs a check.
    if (onRowDone)
        onRowDone();
}

void PassContext::openSums(SqlDataSet& sums, const std::optional<QString>& commandText)
{
    // Closed first so the text, parameters and filter set below apply to the open that follows.
    sums.close();
    // Without a command text, the dataset keeps the text it already has.
    if (commandText)
        sums.setCommandText(*commandText);
    sums.params().set(QStringLiteral("DATAINI"), dataIni);
    sums.params().set(QStringLiteral("DATAFIM"), dataFim);
    // The entity is compared as a number with EMPRESA, never spliced into a filter text.
    if (entity) {
        sums.setFilter(Filter::where("EMPRESA", FilterOp::Equal, Value(*entity)));
        sums.setFiltered(true);
    } else {
        // Without an entity, the filter is both cleared and switched off, so a filter from an
        // earlier pass cannot narrow the consolidated sums.
        sums.setFilter(Filter());
        sums.setFiltered(false);
    }
    // Only the open is timed, and only when a queryTime is given; the run points it at its
    // queryTime_ total.
    const auto start = std::chrono::steady_clock::now();
    sums.open();
    if (queryTime)
        *queryTime += std::chrono::steady_clock::now() - start;
    // Branches start reading at the first row without moving the cursor themselves.
    sums.first();
}

QString passCaption(BranchKind branch, RunKind run, const QString& passYear)
{
    const BranchFacts& facts = branchFacts(branch);
    // In an annual run, the first pass's caption ends with the year before the run's year, since
    // runPass passes that year in.
    return (run == RunKind::Anual ? facts.annualCaption : facts.bimonthlyCaption) + passYear;
}

QString fileVersionCode(RunKind run, int year, int bimester, const QString& versionDigits)
{
    if (run == RunKind::Anual) {
        // Years up to 2013 share one annual code and 2014 has its own. Any later year gives an
        // empty text.
        if (year <= 2013)
            return QStringLiteral("_1202130_");
        return year == 2014 ? QStringLiteral("_1302000_") : QString();
    }
    // The collector of 2013 and before named each bimester's layout; the third one's number
    // breaks the sequence, and the collector expects it so.
    static const char* const layouts[5] = {"_1312", "_1314", "_1301", "_1318", "_1320"};
    // A bimester outside 0 to 4, or any later year, gives an empty text. Example: bimester index 1
    // with digits "45" gives "_131445_".
    if (year <= 2013 && bimester >= 0 && bimester < 5)
        return QLatin1String(layouts[bimester]) + versionDigits + u'_';
    return {};
}

// The run's steps over one run's options.
class GenerationRun::Steps {
public:
    // Lives only for one call of run() and holds references to the run and the options.
    Steps(GenerationRun& run, const GenerationOptions& options) : r_(run), o_(options) {}

    void annual();
    void bimonthly();

    QStringList writtenFiles; // the collector files this run wrote, in order

private:
    bool municipalityAndEntityAccepted();
    bool relationshipsFound();
    int count(const QString& sql);
    void saveSettings();
    bool runBranches();
    bool runBranch(BranchKind kind);
    bool writeBranchFile(DataSet& target, const ImportFileRequest& request, int passes);
    void runPass(BranchKind kind, int index, const QString& interPath);
    bool refuse(const QString& text, RunControl control);

    GenerationRun& r_;
    const GenerationOptions& o_;
    // Empty when the entity field is blank; the passes then read the consolidated figures.
    std::optional<std::int64_t> entity_;
    // Only the bimonthly path sets the label and the dates. In the annual run the label stays
    // empty and each pass computes its own dates.
    QString versionCode_;
    QString bimesterLabel_;
    QDate dataIni_, dataFim_;
};

// Shows the message, points the view at the control and returns false, so a check can end with
// return refuse(...).
bool GenerationRun::Steps::refuse(const QString& text, RunControl control)
{
    attention(text);
    r_.view_.refused(control);
    return false;
}

bool GenerationRun::Steps::municipalityAndEntityAccepted()
{
    if (o_.ibge.trimmed().isEmpty())
        return refuse(kIbgeVazio, RunControl::edIBGE);
    if (!validMunicipalityCode(o_.ibge))
        return refuse(kIbgeInvalido, RunControl::edIBGE);
    const QString empresa = o_.empresa.trimmed();
    entity_.reset();
    if (!empresa.isEmpty()) {
        try {
            // wholeNumber64 raises Error on text that is no whole number. That error is caught and
            // shown as an invalid entity instead of ending the run.
            entity_ = wholeNumber64(empresa);
        } catch (const Error&) {
            return refuse(kEmpresaInvalida, RunControl::edEmpresa);
        }
    }
    return true;
}

int GenerationRun::Steps::count(const QString& sql)
{
    int total = 0;
    // Uses the data module's auxiliary query, closed and given the new text each time; TOT is read
    // from the open row.
    SqlDataSet& query = r_.dm_.qrAux_Atual;
    r_.view_.whileWaiting([&] {
        query.close();
        query.setCommandText(sql);
        query.open();
        total = int(query.asInteger("TOT"));
    });
    return total;
}

bool GenerationRun::Steps::relationshipsFound()
{
    // Counts run only for ticked boxes. Revenue is checked first, so a run missing both
    // relationships shows only the revenue message.
    if (o_.receitas && count(revenueCountText(r_.kind_, r_.ano_)) == 0) {
        attention(kSemReceita);
        return false;
    }
    if (o_.despesas && count(expenseCountText()) == 0) {
        attention(kSemDespesa);
        return false;
    }
    return true;
}

void GenerationRun::Steps::saveSettings()
{
    SiopsSettings{o_.empresa, o_.nome, o_.caminho, o_.ibge, o_.versao}.write(SiopsSettings::path(), r_.kind_);
}

void GenerationRun::Steps::annual()
{
    // The annual year comes from the QORA section of the profile file, not from the database. ano_
    // keeps it after the run for ano().
    r_.ano_ = ProfileFile(RETORNA_PASTA_INI(QStringLiteral("QORA.INI"), false) + QStringLiteral("QORA.INI"))
                  .readString(QStringLiteral("QORA"), QStringLiteral("ano"));
    // The display clears before any check, so a refused check leaves an empty status list.
    r_.view_.displayCleared();
    if (!municipalityAndEntityAccepted())
        return;
    // The year goes into the count queries and the file names: a year that is no whole number
    // ends the run here, before any query runs or anything is saved.
    const int year = wholeNumber(r_.ano_);
    if (!relationshipsFound())
        return;
    saveSettings();
    // The bimester -1 has no effect here: the annual branch of fileVersionCode never reads it.
    versionCode_ = fileVersionCode(RunKind::Anual, year, -1, QString());
    // The most passes the run can make: three branches times two periods. passEnded shows
    // passesDone_ against this number.
    r_.passes_ = 6;
    if (runBranches())
        showBox(kSucesso, kAtencao, MessageIcon::Information);
}

void GenerationRun::Steps::bimonthly()
{
    SqlDataSet& cliente = r_.dm_.qrCliente;
    cliente.close();
    cliente.open();
    // The bimonthly year is read from the client query first, because the sixth-bimester and year
    // checks below need it.
    r_.ano_ = cliente.asText("MEXER");
    // Closes the client query on every early return and when an error leaves this function.
    const auto closeCliente = qScopeGuard([&] { cliente.close(); });

    if (o_.bimestre < 0 || o_.bimestre > 5) {
        refuse(kSemBimestre, RunControl::cboReferencia);
        return;
    }
    // A year that is no whole number raises here, after the bimester check but before any count
    // query.
    const int year = wholeNumber(r_.ano_);
    if (year <= 2013 && o_.bimestre == 5) {
        // Uses its own information box rather than refuse, yet still points the view at the
        // bimester combo.
        showInformation(kSextoBimestre);
        r_.view_.refused(RunControl::cboReferencia);
        return;
    }
    if (year == 2014) {
        refuse(kBimestre2014, RunControl::cboReferencia);
        return;
    }
    if (!relationshipsFound())
        return;
    const QString item = bimesterItems().at(o_.bimestre);
    // Example: index 2 is "3º Bimestre (Maio - Junho)". Its digit 3 gives month 6, the label is
    // "3º Bim", and the period runs from 1 January to the last day of June.
    const int month = 2 * (item.left(1).toInt());
    bimesterLabel_ = item.left(6);
    // The last day and the month are both padded to two digits, so June gives "30/06/" before the
    // year is appended.
    const QString lastDay = QStringLiteral("%1/%2/").arg(ULTIMO_DIA_MES(quint16(month), quint16(year)), 2, 10, QChar(u'0'))
                                .arg(month, 2, 10, QChar(u'0'));
    dataIni_ = periodDate(QStringLiteral("01/01/") + r_.ano_);
    dataFim_ = periodDate(lastDay + r_.ano_);
    cliente.close();

    // The display clears only after the bimester and relationship checks, so those refusals leave
    // the last run's display on screen.
    r_.view_.displayCleared();
    if (!municipalityAndEntityAccepted())
        return;
    const QString digits = EXTRAI_NUMEROS(o_.versao);
    // A version text that yields only blanks is refused before anything is saved.
    if (digits.trimmed().isEmpty()) {
        refuse(kSemVersao, RunControl::edVersao);
        return;
    }
    saveSettings();
    versionCode_ = fileVersionCode(RunKind::Bimestral, year, o_.bimestre, digits);
    // Three passes at most: one per branch.
    r_.passes_ = 3;
    if (runBranches())
        showBox(kSucesso, kAtencao, MessageIcon::Information);
}

bool GenerationRun::Steps::runBranches()
{
    // Branches run in a fixed order and the first failure stops the rest. Sub-function runs only
    // if expense succeeded, and both run only when the expense box is ticked.
    if (o_.receitas && !runBranch(BranchKind::Receita))
        return false;
    if (o_.despesas)
        return runBranch(BranchKind::Despesa) && runBranch(BranchKind::SubFuncao);
    return true;
}

bool GenerationRun::Steps::runBranch(BranchKind kind)
{
    // A kind with no branch object counts as done, like an unticked box.
    if (!r_.branches_[int(kind)])
        return true;
    const auto start = std::chrono::steady_clock::now();
    // Adds the branch's time however it is left, including by an error.
    const auto timed = qScopeGuard([&] { r_.branchTime_ += std::chrono::steady_clock::now() - start; });
    // The file is found whatever the case of its letters. An empty path means none exists, and
    // returning false keeps the success box from showing.
    const QString listPath = existingFileIgnoringCase(codeListPath(branchFacts(kind).codeListFile));
    if (listPath.isEmpty()) {
        // A box of its own, owned by no window, as the product family's update notices are.
        showBox(kListaAusente, kAtencao, MessageIcon::Information, noWindow());
        return false;
    }
    DataSet& list = r_.data_.QrAux1;
    loadFromFile(list, listPath);
    // listLoaded runs before first(), so a branch that sets its own order has the cursor placed at
    // that order's first row.
    r_.branches_[int(kind)]->listLoaded(list);
    list.first();
    // An empty list is no failure: no passes and no file, and the run goes on with the next
    // branch.
    if (list.isEmpty())
        return true;

    DataSet& target = r_.data_.generation(kind);
    const QString interPath = RETORNA_CAMINHO(QStringLiteral("D")) + intermediateFileName(kind, r_.kind_);
    createGenerationDataSet(kind, target, interPath);
    const int passes = r_.kind_ == RunKind::Anual ? 2 : 1;
    for (int index = 0; index < passes; ++index)
        runPass(kind, index, interPath);

    // A branch that found nothing writes no import file but still counts as a success.
    if (target.isEmpty())
        return true;
    ImportFileRequest request;
    request.branch = kind;
    request.run = r_.kind_;
    request.folder = o_.caminho;
    request.ibge = o_.ibge;
    request.versionCode = versionCode_;
    request.year = r_.ano_;
    request.bimester = bimesterLabel_;
    if (!writeBranchFile(target, request, passes))
        return false;
    // Recorded only after a successful write, so the interruption message lists only files this
    // run actually wrote.
    writtenFiles << importFileName(request);
    return true;
}

// A file that was not written must not be listed as generated: the branch's status items get
// the red flag before the user is told why.
bool GenerationRun::Steps::writeBranchFile(DataSet& target, const ImportFileRequest& request, int passes)
{
    bool written = false;
    try {
        // On an exception the red flag goes on first and the error is rethrown unchanged, so run()
        // can still turn a lost connection into the interruption message.
        written = writeImportFile(target, request, r_.fileWriter_);
    } catch (...) {
        r_.view_.flagFileNotWritten(passes);
        throw;
    }
    if (!written) {
        r_.view_.flagFileNotWritten(passes);
        showWarning(kFalhaArquivoImportacao);
    }
    return written;
}

void GenerationRun::Steps::runPass(BranchKind kind, int index, const QString& interPath)
{
    GenerationView& view = r_.view_;
    // Lives for one pass. Its pointers refer to the run's and the window's objects, which outlive
    // it.
    PassContext pass;
    pass.run = r_.kind_;
    pass.index = index;
    pass.entity = entity_;
    pass.dm = &r_.dm_;
    pass.list = &r_.data_.QrAux1;
    pass.target = &r_.data_.generation(kind);
    pass.queryTime = &r_.queryTime_;
    QString passYear = r_.ano_;
    // The first annual pass covers the year before the run's year: run year Y gives Y − 1, from 1
    // January to 31 December.
    if (pass.firstAnnualPass())
        passYear = QString::number(wholeNumber(r_.ano_) - 1);
    if (r_.kind_ == RunKind::Anual) {
        pass.dataIni = periodDate(QStringLiteral("01/01/") + passYear);
        pass.dataFim = periodDate(QStringLiteral("31/12/") + passYear);
    } else {
        pass.dataIni = dataIni_;
        pass.dataFim = dataFim_;
    }
    const QString caption = passCaption(kind, r_.kind_, passYear);

    const int rows = pass.list->recordCount();
    view.passStarted(caption, rows);
    int done = 0;
    // done is captured by reference and lives until this function returns, which is after the
    // branch's runPass ends.
    pass.onRowDone = [&] { view.rowDone(++done, rows); };

    r_.branches_[int(kind)]->runPass(pass);
    // Saved after every pass, so after the first annual pass the file holds the previous year's
    // rows.
    saveToFile(*pass.target, interPath);
    const PassStatus status = pass.target->isEmpty() ? PassStatus::NothingFound : PassStatus::Generated;
    // passesDone_ keeps growing across branches, so the gauge counts the passes of the whole run.
    view.passEnded(caption, status, pass.rowCount, ++r_.passesDone_, r_.passes_);
    view.processMessages();
}

GenerationRun::GenerationRun(RunKind kind, Tdm& dm, GenerationDataSets& data, GenerationView& view)
    : kind_(kind), dm_(dm), data_(data), view_(view), fileWriter_(writeFileAtomically)
{
    for (const BranchKind branch : {BranchKind::Receita, BranchKind::Despesa, BranchKind::SubFuncao})
        branches_[int(branch)] = createGenerationBranch(branch);
}

GenerationRun::~GenerationRun() = default;

void GenerationRun::setBranch(BranchKind kind, std::unique_ptr<GenerationBranch> branch)
{
    branches_[int(kind)] = std::move(branch);
}

void GenerationRun::setFileWriter(FileWriter writer)
{
    fileWriter_ = std::move(writer);
}

bool GenerationRun::anyInProgress()
{
    return runsInProgress > 0;
}

void GenerationRun::run(const GenerationOptions& options)
{
    // A call made while this object's run is still going returns at once; the view's
    // processMessages can let such a call in.
    if (running_)
        return;
    running_ = true;
    ++runsInProgress;
    // Only the pass counters reset per run. queryTime_ and branchTime_ keep adding up over the
    // object's life.
    passesDone_ = 0;
    passes_ = 0;
    view_.runStarted();
    // However the run ends, the window is ready for the next one.
    const auto finalReset = qScopeGuard([this] {
        view_.runEnded();
        --runsInProgress;
        running_ = false;
    });
    Steps steps(*this, options);
    try {
        if (kind_ == RunKind::Anual)
            steps.annual();
        else
            steps.bimonthly();
    } catch (const ConnectionLost& lost) {
        throw interruptedRun(lost, steps.writtenFiles);
    } catch (const DatabaseUnreachable& unreachable) {
        throw interruptedRun(unreachable, steps.writtenFiles);
    }
}

} // namespace siops
