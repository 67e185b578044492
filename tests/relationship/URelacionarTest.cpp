#include "relationship/URelacionar.h"

#include "builder/CodeLists.h"
#include "builder/DemoInstallation.h"
#include "builder/EmbeddedDatabase.h"
#include "core/Paths.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "core/dataset/DataPacket.h"
#include "data/Udm.h"
#include "dialogs/PageControl.h"
#include "dialogs/UAguardeVista.h"
#include "relationship/logic/CodeList.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include <sys/stat.h>

using namespace siops;

Q_DECLARE_METATYPE(siops::RelacionarTipo)

namespace {

const QString kQuestion = QStringLiteral("Existem Dados Sem Gravar, Deseja Gravar Antes de Fechar?");
const QString kSavedCurrent = QStringLiteral("Alteração Salva Com Sucesso [Bimestral/Anual - Exercicio Atual]");
const QString kSavedPrevious = QStringLiteral("Alteração Salva Com Sucesso [Anual - Exercicio Anterior]");
const QString kTabdefDesatualizado = QStringLiteral("Tabdef está desatualizado! Atualize o Modulo \"Definição das "
                                                    "Tabelas\"!\rO seguinte erro ocorreu: Arquivo XML não Encontrado");
const QString kAutomaticDone = QStringLiteral("Relacionamento Automático Executado com Sucesso!");

void copyTree(const QString& from, const QString& to)
{
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(source, target);
    }
}

// The scripted answers, noting for each message whether the wait window was still up under it.
class WatchedMessages : public ScopedScriptedMessages {
public:
    std::vector<bool> waitWindowUp;

    MessageAnswer show(const Message& message) override
    {
        waitWindowUp.push_back(!frmAguardeVista.isNull() && frmAguardeVista->isVisible());
        return ScopedScriptedMessages::show(message);
    }
};

// Presses F2 in the grid; when the code picker opens, lets `choose` act on it and closes it if
// it is still open. Returns whether the picker opened.
bool pressF2(DataGrid* grid, const std::function<void(QDialog*)>& choose)
{
    bool opened = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* picker = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (picker == nullptr)
            return;
        watcher.stop();
        opened = true;
        choose(picker);
        if (QApplication::activeModalWidget() == picker)
            picker->done(0);
    });
    watcher.start(10);
    QTest::keyClick(grid, Qt::Key_F2);
    return opened;
}

// Confirms the code in the picker's list, which must hold it.
void confirmCode(QDialog* picker, const char* code)
{
    DataSet& list = picker->findChild<DataGrid*>(QStringLiteral("DBGrid1"))->dataModel()->dataSet();
    QVERIFY(list.locate("CODIGO", Value(code)));
    picker->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
}

} // namespace

// The relationship editor on the demo installation of São José: exercise 2014 with its previous
// exercise 2013 and the sample code lists.
class URelacionarTest : public QObject {
    Q_OBJECT

    QTemporaryDir template_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<WatchedMessages> messages_;
    std::unique_ptr<Tdm> data_;
    std::unique_ptr<TFRelacionar> editor_;

    QString root() const { return folder_->path() + QStringLiteral("/"); }
    QString databasePath(int year) const
    {
        return root() + QStringLiteral("QORA_8/Dados/ARQ%1/QORA%1.FDB").arg(year);
    }
    fixture::EmbeddedDatabase database(int year) const { return fixture::EmbeddedDatabase::open(databasePath(year)); }
    QString storedCode(int year, const QString& select) const { return database(year).select(select).value(0).value(0); }
    QString revenueCode(int year, int ficha) const
    {
        return storedCode(year, QStringLiteral("SELECT CONTA_SIOPS FROM RECDIS WHERE FICHA = %1").arg(ficha));
    }
    // Makes the database refuse any code holding an X, as a product rule would.
    void refuseCodesWithX(int year) const
    {
        fixture::EmbeddedDatabase db = database(year);
        db.execute(QStringLiteral("ALTER TABLE RECDIS ADD CONSTRAINT SIOPS_NO_X "
                                  "CHECK (CONTA_SIOPS IS NULL OR CONTA_SIOPS NOT LIKE '%X%')"));
        db.commit();
    }

    TFRelacionar& open(RelacionarTipo tipo)
    {
        data_ = std::make_unique<Tdm>();
        editor_ = std::make_unique<TFRelacionar>(*data_);
        prepareRelacionar(*editor_, relacionarKind(tipo));
        editor_->show();
        return *editor_;
    }
    // What F2 or an import does to an account: its code changed in the page's dataset.
    static void setCode(DataSet& page, int ficha, const char* code)
    {
        QVERIFY(page.locate("FICHA", Value(ficha)));
        page.edit();
        page.setString("CONTA_SIOPS", code);
        page.post();
    }
    static void select(DataSet& page, int ficha) { QVERIFY(page.locate("FICHA", Value(ficha))); }
    // Opens the revenue editor and returns the row of ficha 9, whose code 41922990000 the list
    // holds with CHAVE "N" (red while the list is found), the cursor back on the first row.
    int openRevenueOnChaveN()
    {
        DataSet& page = open(RelacionarTipo::Receita).cdsRECEITA;
        select(page, 9);
        const int row = page.currentRow();
        page.first();
        return row;
    }
    // Rewrites "QORA.INI" so that its auxiliary-tables folder is another one while the yearly
    // databases stay the same (the new data folder is a link to the old one), as an installation
    // whose tables were moved. Returns the new auxiliary-tables folder, empty.
    QString moveTablesFolder() const
    {
        const QString product = root() + QStringLiteral("movida/QORA_8/");
        const QString tabdef = product + QStringLiteral("TABDEF/");
        [&] {
            QVERIFY(QDir().mkpath(tabdef));
            QVERIFY(QFile::link(root() + QStringLiteral("QORA_8/Dados"), product + QStringLiteral("Dados")));
        }();
        fixture::writeQoraIni(root(), product + QStringLiteral("Dados/"), fixture::demoYear);
        return tabdef;
    }
    // Writes into the folder a revenue list that differs from the sample one: the IRRF code
    // 41112043100 and the SUS code 41721330000 are gone, and 41112049900 is new.
    static void writeOtherRevenueList(const QString& tabdef)
    {
        DataSet list;
        fixture::fillCodeList(list, QStringLiteral("SIOPS_RECEITA"));
        for (const char* gone : {"41112043100", "41721330000"}) {
            QVERIFY(list.locate("CODIGO", Value(gone)));
            list.deleteRow();
        }
        list.append();
        for (const auto& [field, value] : {std::pair{"TIPO", "1"},
                                           {"CODIGO", "41112049900"},
                                           {"DESCRICAO", "Outros Impostos Retidos na Fonte"},
                                           {"CHAVE", "#"},
                                           {"TAG", "R11"}})
            list.setString(field, value);
        list.post();
        // As the auxiliary-tables module delivers a list: rows with no change log.
        list.mergeChangeLog();
        saveToFile(list, tabdef + QStringLiteral("SIOPS_RECEITA.XML"));
    }
    // The colours the grid paints a cell of the dataset's current row or of another row.
    static GridCellColors colours(DataGrid* grid, int row, int column)
    {
        const QModelIndex index = grid->model()->index(row, column);
        return grid->cellColors(grid->cellAt(index, row == grid->dataModel()->dataSet().currentRow()));
    }

    // The background of a row's code cell as the grid paints it now, past the code's text.
    static QColor paintedBackground(DataGrid* grid, int row)
    {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        return grid->viewport()->grab().toImage().pixelColor(cell.right() - 2, cell.bottom() - 1);
    }

private slots:
    void initTestCase() { fixture::createDemoInstallation(template_.path()); }

    void init()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        copyTree(template_.path(), folder_->path());
        fixture::writeQoraIni(root(), root() + QStringLiteral("QORA_8/Dados/"), fixture::demoYear);
        setExecutableFolder(root());
        messages_ = std::make_unique<WatchedMessages>();
    }

    void cleanup()
    {
        editor_.reset();
        data_.reset();
        messages_.reset();
        setExecutableFolder(QString());
        folder_.reset();
    }

    void opensOnTheEntrysKindAndItsCurrentExercise_data()
    {
        QTest::addColumn<RelacionarTipo>("tipo");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("periods");
        QTest::addColumn<int>("accounts");
        QTest::addColumn<bool>("buttons");
        QTest::addColumn<QByteArray>("listedCode");
        QTest::newRow("revenue") << RelacionarTipo::Receita << "TabSheetReceita" << "RzPageControlR" << 11 << true
                                 << QByteArray("41112020000");
        QTest::newRow("deduction") << RelacionarTipo::Deducao << "TabSheetDeduz" << "RzPageControlA" << 2 << false
                                   << QByteArray("49517210102");
        QTest::newRow("expense") << RelacionarTipo::Despesa << "TabSheetDespesa" << "RzPageControlD" << 9 << true
                                 << QByteArray("333903000");
    }
    void opensOnTheEntrysKindAndItsCurrentExercise()
    {
        QFETCH(RelacionarTipo, tipo);
        QFETCH(QString, sheet);
        QFETCH(QString, periods);
        QFETCH(int, accounts);
        QFETCH(bool, buttons);
        QFETCH(QByteArray, listedCode);
        TFRelacionar& editor = open(tipo);

        QCOMPARE(editor.windowTitle(), QStringLiteral("(QORA - SIOPS)"));
        QCOMPARE(editor.lblTitulo->text(), relacionarKind(tipo).title);
        QCOMPARE(editor.RzPageControlTipo->currentWidget()->objectName(), sheet);
        for (int tab = 0; tab < 3; ++tab)
            QVERIFY(!editor.RzPageControlTipo->isTabVisible(tab));
        QCOMPARE(editor.BitRelacionar->isVisibleTo(&editor), buttons);
        QCOMPARE(editor.BntExportar->isVisibleTo(&editor), buttons);
        QCOMPARE(editor.BntImportar->isVisibleTo(&editor), buttons);

        auto* control = editor.findChild<PageControl*>(periods);
        QCOMPARE(control->currentIndex(), 0);
        QCOMPARE(control->tabText(0), QStringLiteral("Bimestral/Anual - Exercicio Atual - 2014"));
        QCOMPARE(control->tabText(1), QStringLiteral("Anual - Exercicio Anterior - 2013"));
        QVERIFY(control->isTabVisible(1));
        TFRelacionar::PeriodPage& page = editor.activePeriodPage();
        QCOMPARE(page.sheet, control->widget(0));
        QCOMPARE(page.dataSet->recordCount(), accounts);
        QVERIFY(!editor.activeTypePage().pages[1].dataSet->isActive()); // read when turned to
        QCOMPARE(editor.statusText(), QStringLiteral("%1 Registro Encontrados...").arg(accounts));
        QVERIFY(isValidCode(editor.cdsXML, listedCode.toStdString()));
        QVERIFY(messages_->shown().empty());
    }

    void creationDropsTheCurrentExercisesConnection()
    {
        data_ = std::make_unique<Tdm>();
        QVERIFY(data_->Conexao.connected());
        TFRelacionar editor(*data_);
        QVERIFY(!data_->Conexao.connected());
        QCOMPARE(FRelacionar, &editor);
    }

    void previousExerciseMissingHidesItsTabsSilently()
    {
        QVERIFY(QFile::remove(databasePath(2013)));
        TFRelacionar& editor = open(RelacionarTipo::Receita);
        for (PageControl* control : {editor.RzPageControlR, editor.RzPageControlD, editor.RzPageControlA})
            QVERIFY(!control->isTabVisible(1));
        QCOMPARE(editor.cdsRECEITA.recordCount(), 11);
        QVERIFY(messages_->shown().empty());
    }

    void paintsEachCodeByItsValidity()
    {
        TFRelacionar& editor = open(RelacionarTipo::Receita);
        DataSet& page = editor.cdsRECEITA;
        const QColor red(0xFF, 0x80, 0x80), orange(0xFF, 0xB1, 0x64);
        select(page, 9); // 41922990000 is listed with CHAVE "N"
        const int chaveN = page.currentRow();
        select(page, 3); // no code yet
        const int noCode = page.currentRow();
        select(page, 2); // 41113050100, a valid code
        const int current = page.currentRow();
        QCOMPARE(colours(editor.DBGridR_BIM, chaveN, 0).background, red);
        QCOMPARE(colours(editor.DBGridR_BIM, chaveN, 3).background, QColor(chaveN % 2 == 0 ? 0xDFDFCE : 0xF9F9F7));
        QCOMPARE(colours(editor.DBGridR_BIM, noCode, 0).background, red);
        QCOMPARE(colours(editor.DBGridR_BIM, current, 0).background, QColor(current % 2 == 0 ? 0xDFDFCE : 0xF9F9F7));
        QCOMPARE(colours(editor.DBGridR_BIM, current, 1).background, orange);
        QVERIFY(colours(editor.DBGridR_BIM, current, 0).bold);
        QVERIFY(!colours(editor.DBGridR_BIM, noCode, 1).bold);
    }

    void withoutTheCodeListOnlyMissingCodesAreBad()
    {
        QVERIFY(QFile::remove(codeListPath(QStringLiteral("SIOPS_RECEITA.XML"))));
        TFRelacionar& editor = open(RelacionarTipo::Receita);
        QCOMPARE(messages_->texts(), QStringList{kTabdefDesatualizado});
        QCOMPARE(messages_->shown().front().style, MessageStyle::Plain);
        DataSet& page = editor.cdsRECEITA;
        select(page, 9);
        const int chaveN = page.currentRow();
        select(page, 3);
        const int noCode = page.currentRow();
        page.first();
        QCOMPARE(colours(editor.DBGridR_BIM, chaveN, 0).background, QColor(chaveN % 2 == 0 ? 0xDFDFCE : 0xF9F9F7));
        QCOMPARE(colours(editor.DBGridR_BIM, noCode, 0).background, QColor(0xFF8080));
    }

    // The code check looks for the list where "QORA.INI" places it at each painted cell: once
    // the tables have moved to a folder without the list, a code can no longer be judged.
    void theCodeCheckFollowsTheTablesFolderOfTheMoment()
    {
        const int chaveN = openRevenueOnChaveN();
        TFRelacionar& editor = *editor_;
        QCOMPARE(colours(editor.DBGridR_BIM, chaveN, 0).background, QColor(0xFF8080));
        QCOMPARE(paintedBackground(editor.DBGridR_BIM, chaveN), QColor(0xFF8080));
        moveTablesFolder();
        const QColor zebra(chaveN % 2 == 0 ? 0xDFDFCE : 0xF9F9F7);
        QCOMPARE(colours(editor.DBGridR_BIM, chaveN, 0).background, zebra);
        QCOMPARE(paintedBackground(editor.DBGridR_BIM, chaveN), zebra);
    }

    // "QORA.INI" replaced by something that cannot be read (a pipe): the grids go on painting
    // against the list where the file last placed it and show no message; F2, which reads the
    // file in its own handler, reports it once; with the file back, the next paint follows it.
    void aQoraIniThatCannotBeReadLeavesThePaintAlone()
    {
        const int chaveN = openRevenueOnChaveN();
        TFRelacionar& editor = *editor_;
        QCOMPARE(paintedBackground(editor.DBGridR_BIM, chaveN), QColor(0xFF8080));
        const QString ini = root() + QStringLiteral("QORA.INI");
        QVERIFY(QFile::remove(ini));
        QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);

        QCOMPARE(paintedBackground(editor.DBGridR_BIM, chaveN), QColor(0xFF8080));
        editor.DBGridR_ANU->viewport()->grab();
        QCOMPARE(colours(editor.DBGridR_BIM, chaveN, 0).background, QColor(0xFF8080));
        QVERIFY(messages_->shown().empty());

        select(editor.cdsRECEITA, 3);
        QVERIFY(!pressF2(editor.DBGridR_BIM, [](QDialog*) {}));
        QCOMPARE(messages_->texts(),
                 QStringList{QStringLiteral("O arquivo de configuração %1 não é um arquivo comum e não pode ser lido.")
                                 .arg(ini)});

        QVERIFY(QFile::remove(ini));
        moveTablesFolder(); // "QORA.INI" back, its tables folder now one without the list
        QCOMPARE(paintedBackground(editor.DBGridR_BIM, chaveN), QColor(chaveN % 2 == 0 ? 0xDFDFCE : 0xF9F9F7));
        QCOMPARE(messages_->shown().size(), std::size_t(1));
    }

    // F2 reads "QORA.INI" afresh at each press: the picker shows the list of the tables folder
    // the file names now, and a folder without the list is reported with no picker.
    void f2FindsTheListWhereQoraIniPlacesItAtThePress()
    {
        TFRelacionar& editor = open(RelacionarTipo::Receita);
        DataSet& page = editor.cdsRECEITA;
        const QString tabdef = moveTablesFolder();
        writeOtherRevenueList(tabdef);
        select(page, 3); // 1112043100, unrelated
        QVERIFY(pressF2(editor.DBGridR_BIM, [](QDialog* picker) { confirmCode(picker, "41112049900"); }));
        QCOMPARE(page.asString("CONTA_SIOPS"), std::string("41112049900"));

        QVERIFY(QFile::remove(tabdef + QStringLiteral("SIOPS_RECEITA.XML")));
        QVERIFY(!pressF2(editor.DBGridR_BIM, [](QDialog*) {}));
        QCOMPARE(messages_->texts(), QStringList{kTabdefDesatualizado});
        QCOMPARE(page.changeCount(), 1);
    }

    // The automatic relationship reloads the list from where "QORA.INI" places it at the click:
    // a code that the moved list no longer holds relates nothing, and a folder without the list
    // is reported before anything runs.
    void theAutomaticRunReloadsTheListWhereQoraIniPlacesItAtTheClick()
    {
        TFRelacionar& editor = open(RelacionarTipo::Receita);
        DataSet& page = editor.cdsRECEITA;
        const QString tabdef = moveTablesFolder();
        writeOtherRevenueList(tabdef);
        editor.BitRelacionar->click();
        QCOMPARE(messages_->texts(), QStringList{kAutomaticDone});
        QVERIFY(isValidCode(editor.cdsXML, "41112049900"));
        QVERIFY(page.locate("CODRE", Value("172133000001"))); // its derived code is 41721330000
        QVERIFY(page.isNull("CONTA_SIOPS"));
        const int changes = page.changeCount();

        messages_->clear();
        QVERIFY(QFile::remove(tabdef + QStringLiteral("SIOPS_RECEITA.XML")));
        editor.BitRelacionar->click();
        QCOMPARE(messages_->texts(), QStringList{kTabdefDesatualizado});
        QCOMPARE(page.changeCount(), changes);
    }

    void clearingACodeLeavesItPending()
    {
        TFRelacionar& editor = open(RelacionarTipo::Receita);
        select(editor.cdsRECEITA, 1);
        editor.LimparaCampo1->trigger();
        QVERIFY(editor.cdsRECEITA.isNull("CONTA_SIOPS"));
        QCOMPARE(editor.cdsRECEITA.changeCount(), 1);
        QCOMPARE(colours(editor.DBGridR_BIM, editor.cdsRECEITA.currentRow(), 0).background, QColor(0xFF8080));
        QCOMPARE(revenueCode(2014, 1), QStringLiteral("41112020000"));
    }

    void clearingOnAnEmptyPageDoesNothing()
    {
        {
            fixture::EmbeddedDatabase db = database(2014);
            db.execute(QStringLiteral("DELETE FROM RECORC_DEDUCOES"));
            db.commit();
        }
        TFRelacionar& editor = open(RelacionarTipo::Deducao);
        QCOMPARE(editor.statusText(), QStringLiteral("0 Registro Encontrados..."));
        editor.LimparaCampo1->trigger();
        QCOMPARE(editor.cdsDEDUZ.recordCount(), 0);
        QCOMPARE(editor.cdsDEDUZ.changeCount(), 0);
        QVERIFY(messages_->shown().empty());
    }

    void savesTheActivePeriodPageInItsOwnDatabase()
    {
        TFRelacionar& editor = open(RelacionarTipo::Receita);
        select(editor.cdsRECEITA, 1);
        editor.LimparaCampo1->trigger();
        editor.btnOK->click();
        QCOMPARE(messages_->texts(), QStringList{kSavedCurrent});
        QCOMPARE(messages_->shown().back().caption, QStringLiteral("Atenção"));
        QCOMPARE(messages_->shown().back().icon, MessageIcon::Information);
        QCOMPARE(messages_->waitWindowUp, std::vector<bool>{true}); // released only after the message
        QVERIFY(frmAguardeVista.isNull());
        QCOMPARE(revenueCode(2014, 1), QString());
        QCOMPARE(revenueCode(2013, 1), QStringLiteral("41112020000"));
        QCOMPARE(editor.cdsRECEITA.changeCount(), 0);

        editor.RzPageControlR->setCurrentIndex(1);
        QCOMPARE(editor.activePeriodPage().dataSet, &editor.cdsRECEITA_A);
        QCOMPARE(editor.statusText(), QStringLiteral("11 Registro Encontrados..."));
        setCode(editor.cdsRECEITA_A, 3, "41112043100");
        editor.btnOK->click();
        QCOMPARE(messages_->texts().back(), kSavedPrevious);
        QCOMPARE(revenueCode(2013, 3), QStringLiteral("41112043100"));
        QCOMPARE(revenueCode(2014, 3), QString());
        QVERIFY(!data_->ConexaoAnt.inTransaction());

        editor.cdsRECEITA_A.last();
        editor.btnOK->click(); // nothing pending: an empty save all the same
        QCOMPARE(messages_->texts().size(), 3);
        QCOMPARE(editor.cdsRECEITA_A.recNo(), 1);
    }

    void aRefusedSaveWarnsAndKeepsEverythingPending()
    {
        refuseCodesWithX(2014);
        TFRelacionar& editor = open(RelacionarTipo::Receita);
        setCode(editor.cdsRECEITA, 3, "41112043100");
        setCode(editor.cdsRECEITA, 7, "4172133X");
        editor.btnOK->click();
        QCOMPARE(messages_->texts(),
                 QStringList{QStringLiteral("O banco de dados recusou 1 conta. Nenhuma alteração foi salva.")});
        QCOMPARE(messages_->shown().back().caption, QStringLiteral("Atenção"));
        QCOMPARE(messages_->shown().back().icon, MessageIcon::Warning);
        QCOMPARE(messages_->waitWindowUp, std::vector<bool>{true});
        QVERIFY(frmAguardeVista.isNull());
        QCOMPARE(editor.cdsRECEITA.changeCount(), 2);
        QCOMPARE(revenueCode(2014, 3), QString());
        QVERIFY(!data_->Conexao.inTransaction());

        setCode(editor.cdsRECEITA, 7, "41721330000");
        editor.btnOK->click(); // a save after a refused one goes through
        QCOMPARE(messages_->texts().back(), kSavedCurrent);
        QCOMPARE(revenueCode(2014, 3), QStringLiteral("41112043100"));
    }

    void turningAPageAsksAboutPendingChanges()
    {
        TFRelacionar& editor = open(RelacionarTipo::Receita);
        select(editor.cdsRECEITA, 1);
        editor.LimparaCampo1->trigger();
        messages_->queueAnswer(MessageAnswer::No);
        editor.RzPageControlR->setCurrentIndex(1);
        QCOMPARE(messages_->texts(), QStringList{kQuestion});
        QCOMPARE(messages_->shown().front().buttons, MessageButtons::YesNo);
        QCOMPARE(messages_->shown().front().owner, noWindow());
        QCOMPARE(editor.RzPageControlR->currentIndex(), 1);
        QVERIFY(editor.unsavedChanges());
        QCOMPARE(revenueCode(2014, 1), QStringLiteral("41112020000"));

        // After a No the next save says nothing.
        editor.btnOK->click();
        QCOMPARE(messages_->texts().size(), 1);
        QVERIFY(!editor.unsavedChanges());

        // Turning back reads the page afresh: the change left unsaved is gone.
        editor.RzPageControlR->setCurrentIndex(0);
        QCOMPARE(messages_->texts().size(), 1);
        select(editor.cdsRECEITA, 1);
        QCOMPARE(editor.cdsRECEITA.asString("CONTA_SIOPS"), std::string("41112020000"));
        QCOMPARE(editor.cdsRECEITA.changeCount(), 0);

        // Yes saves the page being left, silently.
        editor.LimparaCampo1->trigger();
        messages_->queueAnswer(MessageAnswer::Yes);
        editor.RzPageControlR->setCurrentIndex(1);
        QCOMPARE(messages_->texts(), (QStringList{kQuestion, kQuestion}));
        QCOMPARE(editor.RzPageControlR->currentIndex(), 1);
        QCOMPARE(revenueCode(2014, 1), QString());
    }

    void aTurnWhoseSaveIsRefusedStaysOnThePage()
    {
        refuseCodesWithX(2014);
        TFRelacionar& editor = open(RelacionarTipo::Receita);
        setCode(editor.cdsRECEITA, 3, "4X");
        messages_->queueAnswer(MessageAnswer::Yes);
        editor.RzPageControlR->setCurrentIndex(1);
        QCOMPARE(messages_->texts(),
                 (QStringList{kQuestion, QStringLiteral("O banco de dados recusou 1 conta. Nenhuma alteração foi salva.")}));
        QCOMPARE(editor.RzPageControlR->currentIndex(), 0);
        QCOMPARE(editor.activePeriodPage().dataSet, &editor.cdsRECEITA);
        QCOMPARE(editor.cdsRECEITA.changeCount(), 1);
        QVERIFY(!editor.cdsRECEITA_A.isActive());

        // An error raised by that save: reported, the page stays too, nothing left in a transaction.
        editor.cdsRECEITA.setBeforeInsert({});
        editor.cdsRECEITA.append();
        editor.cdsRECEITA.setString("CONTA_SIOPS", "41112043100");
        messages_->queueAnswer(MessageAnswer::Yes);
        editor.RzPageControlR->setCurrentIndex(1);
        QCOMPARE(messages_->shown().back().icon, MessageIcon::Error);
        QCOMPARE(editor.RzPageControlR->currentIndex(), 0);
        QVERIFY(!data_->Conexao.inTransaction());
        QVERIFY(!editor.cdsRECEITA_A.isActive());
    }

    // Leaving a page with pending changes asks, however the page is left: Sim saves and leaves,
    // Não leaves without saving, and a question that goes away unanswered (Esc or the box's own
    // close button) leaves nothing: the same page in front, every change pending, nothing written.
    void leavingAPageWithPendingChangesAsks_data()
    {
        QTest::addColumn<int>("how"); // 0 "&Fechar", 1 Esc, 2 the title bar's close box, 3 a page turn
        QTest::addColumn<int>("answer");
        const char* const ways[] = {"Fechar", "Esc", "title bar", "page turn"};
        const std::pair<const char*, MessageAnswer> answers[] = {
            {"Sim", MessageAnswer::Yes}, {"Não", MessageAnswer::No}, {"Esc or close on the question", MessageAnswer::None}};
        for (int how = 0; how < 4; ++how)
            for (const auto& [name, answer] : answers)
                QTest::addRow("%s, %s", ways[how], name) << how << int(answer);
    }
    void leavingAPageWithPendingChangesAsks()
    {
        QFETCH(int, how);
        QFETCH(int, answer);
        TFRelacionar& editor = open(RelacionarTipo::Despesa);
        QVERIFY(editor.cdsDESPESA.locate("CATEC", Value("3.3.90.36")));
        editor.cdsDESPESA.edit();
        editor.cdsDESPESA.setString("CONTA_SIOPS", "333903600");
        editor.cdsDESPESA.post();
        messages_->queueAnswer(MessageAnswer(answer));
        if (how == 0)
            editor.btncancelar->click();
        else if (how == 1)
            QTest::keyClick(&editor, Qt::Key_Escape);
        else if (how == 2)
            editor.close();
        else
            editor.RzPageControlD->setCurrentIndex(1);

        QCOMPARE(messages_->texts(), QStringList{kQuestion});
        QCOMPARE(messages_->shown().front().owner, noWindow());
        const bool left = MessageAnswer(answer) != MessageAnswer::None;
        if (how == 3) {
            QVERIFY(editor.isVisible());
            QCOMPARE(editor.RzPageControlD->currentIndex(), left ? 1 : 0);
        } else {
            QCOMPARE(editor.isVisible(), !left);
            if (left)
                QCOMPARE(editor.result(), int(QDialog::Rejected));
            else
                QCOMPARE(editor.activePeriodPage().dataSet, &editor.cdsDESPESA);
        }
        const bool saved = MessageAnswer(answer) == MessageAnswer::Yes;
        QCOMPARE(editor.cdsDESPESA.changeCount(), saved ? 0 : 1);
        QCOMPARE(storedCode(2014, QStringLiteral("SELECT CONTA_SIOPS FROM TABCATEC WHERE CATEC = '3.3.90.36'")),
                 saved ? QStringLiteral("333903600") : QString());
    }

    void closingWithNothingPendingAsksNothing()
    {
        TFRelacionar& editor = open(RelacionarTipo::Deducao);
        editor.btncancelar->click();
        QVERIFY(!editor.isVisible());
        QVERIFY(messages_->shown().empty());
    }

    void aCloseWhoseSaveFailsKeepsTheWindowOpen()
    {
        refuseCodesWithX(2014);
        TFRelacionar& editor = open(RelacionarTipo::Receita);
        setCode(editor.cdsRECEITA, 3, "4X");
        messages_->queueAnswer(MessageAnswer::Yes);
        editor.close();
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.cdsRECEITA.changeCount(), 1);

        // An error raised by the save, from the button or the title bar: reported, the window
        // still open, and it can still be closed once the changes are given up.
        editor.cdsRECEITA.setBeforeInsert({});
        editor.cdsRECEITA.append();
        editor.cdsRECEITA.setString("CONTA_SIOPS", "41112043100");
        for (const std::function<void()>& closeWindow : std::initializer_list<std::function<void()>>{
                 [&] { editor.btncancelar->click(); }, [&] { editor.close(); }}) {
            messages_->clear();
            messages_->queueAnswer(MessageAnswer::Yes);
            closeWindow();
            QCOMPARE(messages_->shown().size(), size_t(2));
            QCOMPARE(messages_->shown().back().icon, MessageIcon::Error);
            QVERIFY(editor.isVisible());
            QVERIFY(!data_->Conexao.inTransaction());
            QVERIFY(editor.cdsRECEITA.changeCount() >= 1);
        }
        messages_->queueAnswer(MessageAnswer::No);
        editor.close();
        QVERIFY(!editor.isVisible());
    }

    void theMenuEntryOpensTheEditorModallyAndFreesIt()
    {
        data_ = std::make_unique<Tdm>();
        QString seen;
        QTimer watcher;
        // Once the modal editor is up and has read its page, look at it and close it.
        connect(&watcher, &QTimer::timeout, [&] {
            if (FRelacionar == nullptr || QApplication::activeModalWidget() != FRelacionar ||
                FRelacionar->statusText().isEmpty())
                return;
            watcher.stop();
            seen = FRelacionar->lblTitulo->text() + QLatin1Char('|') + FRelacionar->statusText();
            FRelacionar->btncancelar->click();
        });
        watcher.start(10);
        openRelacionar(*data_, relacionarKind(RelacionarTipo::Despesa), nullptr);
        QCOMPARE(seen, QStringLiteral("Relacionamento dos Códigos SIOPS [DESPESA]|9 Registro Encontrados..."));
        QCOMPARE(FRelacionar, nullptr);
    }

    void anEditorWhosePageCannotBeReadReportsItAndCloses()
    {
        {
            // A database the revenue page's query no longer fits.
            fixture::EmbeddedDatabase db = database(2014);
            db.execute(QStringLiteral("ALTER TABLE RECDIS DROP EXTRA"));
            db.commit();
        }
        data_ = std::make_unique<Tdm>();
        bool leftOpen = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [&] {
            leftOpen = FRelacionar != nullptr && FRelacionar->isVisible();
            if (leftOpen)
                FRelacionar->btncancelar->click();
        });
        watchdog.start(5000);
        openRelacionar(*data_, relacionarKind(RelacionarTipo::Receita), nullptr);
        QVERIFY(!leftOpen);
        QCOMPARE(FRelacionar, nullptr);
        QCOMPARE(messages_->shown().size(), size_t(1));
        QCOMPARE(messages_->shown().front().icon, MessageIcon::Error);
        QCOMPARE(messages_->shown().front().caption, QCoreApplication::applicationName());
        QCOMPARE(messages_->waitWindowUp, std::vector<bool>{false});
        QVERIFY(!data_->Conexao.inTransaction());
    }
};

QTEST_MAIN(URelacionarTest)
#include "URelacionarTest.moc"
