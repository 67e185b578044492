#pragma once

// The generation run: what "Gerar Arquivos" does in the annual and the bimonthly window, kept
// free of widgets so that a test or a benchmark drives it with a recording view.
//
// How a branch plugs in. A run has three branches in fixed order: revenue, expense,
// sub-function (BranchKind). The run itself knows everything the three share: the code list
// file of each kind and what a missing or empty list means, the generation dataset and its
// creator, the intermediate dataset file, the captions of the passes, the status items and
// gauges, and the collector import file. What differs per kind is only how one pass turns the
// municipality's sums into rows of the generation dataset: that is a GenerationBranch.
//
//  - Derive from GenerationBranch and implement runPass(PassContext&): choose the pass's sums,
//    open them with pass.openSums (period, entity filter and the query-and-fetch timing), walk
//    pass.list from its first row calling pass.rowDone() once per list row, insert or edit rows
//    of pass.target and add the rows the pass counts to pass.rowCount. Everything else (saving
//    the intermediate file, the status item, the gauges, the import file) is the run's.
//  - Make the kind's branch in createGenerationBranch (GenerationBranches.cpp), the one
//    registration point. A kind without a branch (nullptr) is skipped like an unticked box.
//  - An error a pass does not catch ends the run as an unexpected error: the final reset runs
//    and the error goes on to the application's general error report.

#include "core/dataset/DataSet.h"
#include "generation/logic/BranchKind.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace siops {

class SqlDataSet;
class Tdm;

// The items of the bimonthly window's bimester combo, index 0 to 5.
QStringList bimesterItems();

// What the user filled in, copied from the window's controls before the run starts; the run
// never reads a widget.
struct GenerationOptions {
    QString caminho;      // edCaminho: the output folder, as typed
    QString empresa;      // edEmpresa: the entity code, as typed; blank for consolidated figures
    QString nome;         // lblNome: the entity's name
    QString ibge;         // edIBGE: the municipality code for SIOPS, as typed
    QString versao;       // edVersao (bimonthly): the collector version, as typed
    bool receitas = true; // chReceitas
    bool despesas = true; // chDespesas
    int bimestre = -1;    // cboReferencia's index (bimonthly); -1 when nothing is chosen
};

// The controls a refused check puts the focus on.
enum class RunControl { edIBGE, edEmpresa, edVersao, cboReferencia };

// How a pass ended, as its status item shows it.
enum class PassStatus { Generated = 1, NothingFound = 3 };

// What a run has to say while it works. The window shows it with its status list, label and
// gauges and decides when the screen is redrawn: the run never asks for a redraw.
class GenerationView {
public:
    virtual ~GenerationView() = default;
    // A run has begun: no second start and no closing until it has ended.
    virtual void runStarted() = 0;
    // The run's display begins afresh: the last run's status list and error text go, the
    // gauges and the label are cleared.
    virtual void displayCleared() = 0;
    // A pass has begun over a code list of `rows` rows.
    virtual void passStarted(const QString& caption, int rows) = 0;
    // `done` rows of the pass's `rows` are done.
    virtual void rowDone(int done, int rows) = 0;
    // A pass has ended with `rows` rows put into or changed in its generation dataset; it was
    // pass `passesDone` of the `passes` the run makes at most.
    virtual void passEnded(const QString& caption, PassStatus status, int rows, int passesDone, int passes) = 0;
    // A check refused the run: the user corrects the control.
    virtual void refused(RunControl control) = 0;
    // Lets the event loop run once.
    virtual void processMessages() = 0;
    // Runs a count query with the wait notice on the screen, and takes it away after.
    virtual void whileWaiting(const std::function<void()>& work) = 0;
    // The collector file of the branch just run was not written: the last `items` status items,
    // the branch's passes, get the red flag of incorrect data.
    virtual void flagFileNotWritten(int items) = 0;
    // The run has ended, however it ended: the window is ready for the next one.
    virtual void runEnded() = 0;
};

// The window's datasets that outlive a run: the code list of the current branch and the three
// generation datasets.
struct GenerationDataSets {
    DataSet QrAux1;
    DataSet cdsGERAR_REC;
    DataSet cdsGERAR_DES;
    DataSet cdsGERAR_DES_SUB;

    DataSet& generation(BranchKind kind);
};

// One pass of a branch as the branch sees it.
struct PassContext {
    RunKind run = RunKind::Anual;
    // 0: the annual pass for the year − 1 (or the bimonthly pass); 1: the annual pass for the year.
    int index = 0;
    QDate dataIni, dataFim;  // the pass's period
    // The entity as a whole number; empty for the consolidated figures of every entity.
    std::optional<std::int64_t> entity;
    Tdm* dm = nullptr;
    DataSet* list = nullptr;    // QrAux1, in the order it presents
    DataSet* target = nullptr;  // the branch's generation dataset
    int rowCount = 0;           // the rows the pass put into or changed in the target

    bool firstAnnualPass() const { return run == RunKind::Anual && index == 0; }

    // One list row done: the progress of the pass.
    void rowDone();
    // Closes the sums, gives them their query text (when one is given), binds DATAINI and
    // DATAFIM as the pass's dates, filters them to the entity (EMPRESA compared as a whole
    // number) or not at all, opens them (the time spent counts as query and fetch) and goes to
    // their first row.
    void openSums(SqlDataSet& sums, const std::optional<QString>& commandText);

    std::function<void()> onRowDone;
    std::chrono::nanoseconds* queryTime = nullptr;
};

// How one kind of branch fills its generation dataset in one pass.
class GenerationBranch {
public:
    virtual ~GenerationBranch() = default;
    // The branch's code list has just been loaded into QrAux1. A branch that walks it in an
    // order of its own sets that order here; QrAux1 belongs to the window and keeps it for
    // every list loaded into it later, so the others walk theirs in the order it presents.
    virtual void listLoaded(DataSet& list) { (void)list; }
    virtual void runPass(PassContext& pass) = 0;
};

// The registration point: the branch that serves a kind, or nullptr when none does yet.
std::unique_ptr<GenerationBranch> createGenerationBranch(BranchKind kind);

// Writes the bytes of a file so that a failure leaves the old file as it was; raises
// siops::Error when it cannot, CannotCreateFile when the file cannot be created. The run uses the atomic file writer; tests force failures.
using FileWriter = std::function<void(const QString& path, std::string_view bytes)>;

// The caption of a pass (status item and lblStatus) for the year of that pass.
QString passCaption(BranchKind branch, RunKind run, const QString& passYear);

// The text between the municipality code and the suffix of every import file name.
QString fileVersionCode(RunKind run, int year, int bimester, const QString& versionDigits);

// "Arquivos Gerados Com Sucesso!" and the other messages a run shows.
namespace run_messages {
extern const QString kIbgeVazio;
extern const QString kIbgeInvalido;
extern const QString kEmpresaInvalida;
extern const QString kSemReceita;
extern const QString kSemDespesa;
extern const QString kSemBimestre;
extern const QString kSextoBimestre;
extern const QString kBimestre2014;
extern const QString kSemVersao;
extern const QString kListaAusente;
extern const QString kSucesso;
} // namespace run_messages

// The run of "Gerar Arquivos". One object per window: it keeps the year of the last run.
class GenerationRun {
public:
    GenerationRun(RunKind kind, Tdm& dm, GenerationDataSets& data, GenerationView& view);
    ~GenerationRun();
    GenerationRun(const GenerationRun&) = delete;
    GenerationRun& operator=(const GenerationRun&) = delete;

    // The whole run. The final reset runs however it ends; errors the run does not foresee
    // leave it afterwards for the general error report. A run that loses its database on the
    // way (an attachment lost, a connect that fails) ends with an error that says the run was
    // interrupted and names the collector files it wrote before.
    void run(const GenerationOptions& options);

    RunKind kind() const { return kind_; }
    bool running() const { return running_; }
    // The window's field `ano`: the year of the last run.
    const QString& ano() const { return ano_; }

    // Replaces the branch of a kind (tests, benchmarks); nullptr leaves the kind out.
    void setBranch(BranchKind kind, std::unique_ptr<GenerationBranch> branch);
    void setFileWriter(FileWriter writer);

    // Time spent in the branches since the object was made, and the part of it spent opening
    // the sums (query and fetch).
    std::chrono::nanoseconds branchTime() const { return branchTime_; }
    std::chrono::nanoseconds queryAndFetchTime() const { return queryTime_; }

    // Whether any generation window is in a run (the main window refuses to close meanwhile).
    static bool anyInProgress();

private:
    class Steps;

    RunKind kind_;
    Tdm& dm_;
    GenerationDataSets& data_;
    GenerationView& view_;
    std::unique_ptr<GenerationBranch> branches_[3];
    FileWriter fileWriter_;
    QString ano_;
    bool running_ = false;
    int passesDone_ = 0;
    int passes_ = 0;
    std::chrono::nanoseconds queryTime_{0};
    std::chrono::nanoseconds branchTime_{0};
};

} // namespace siops
