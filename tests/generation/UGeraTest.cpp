/*
 * Drives the annual and bimonthly generation windows through Qt Test, each test building a
 * GenerationInstallation first, then a Tdm module and the window, since the window reads its
 * settings file when it opens. Clicking btnGeraArq returns only once the run is over, so whatever
 * must happen during a run, or while a modal dialog or message box is up, is queued with a
 * zero-delay QTimer that fires when that run or modal loop turns the event loop. Messages go to
 * scripted services that record them, or to BoxesLookedAt for real boxes whose place on screen is
 * measured.
 */
#include "RunHarness.h"

#include "builder/EmbeddedDatabase.h"

#include "core/RegionalSettings.h"
#include "core/base/Error.h"
#include "data/Udm.h"
#include "dialogs/QtMessageService.h"
#include "generation/UGeraAnual.h"
#include "generation/UErros.h"
#include "generation/UGeraBimestral.h"
#include "generation/UHelp.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <sys/stat.h>

namespace siops {

using testing::GenerationInstallation;

namespace {

// Looks a widget up by object name among all descendants; a missing one stops the whole test
// program through qFatal instead of handing back a null pointer that a later check would
// dereference.
template <typename T>
T* child(QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    if (found == nullptr)
        qFatal("no %s", name);
    return found;
}

// The file name is appended with no separator, so this relies on dataFolder ending in one; the
// text is written byte for byte, CRLF line ends included.
void writeSettings(const GenerationInstallation& setup, const QByteArray& text)
{
    testing::writeBytes(setup.dataFolder() + QStringLiteral("SIOPSQORA.INI"), text);
}

// Fills the window for the revenue files of São José, written to the installation's output folder.
void fillRevenueRun(TfrmGerar& window, const GenerationInstallation& setup)
{
    // With expenses unchecked only the revenue passes run, the revenue box being checked when the
    // window opens; the IBGE code is the fixture municipality's.
    window.edIBGE->setText(QStringLiteral("420540"));
    window.edCaminho->setText(setup.outputFolder());
    window.chDespesas->setChecked(false);
}

// Scripted messages that look at the window each time a message is shown.
class StatesAtMessages : public ScopedScriptedMessages {
public:
    // The look runs before the scripted answer is given, so it sees the window as it stands when
    // the box would appear, not after the message is dismissed.
    explicit StatesAtMessages(std::function<void()> look) : look_(std::move(look)) {}
    MessageAnswer show(const Message& message) override
    {
        look_();
        return ScopedScriptedMessages::show(message);
    }

private:
    std::function<void()> look_;
};

// Real message boxes, looked at while they are up and then answered OK.
class BoxesLookedAt : public QtMessageService {
public:
    // Installs itself as the process-wide message service and keeps the one it replaced, which the
    // destructor puts back; copying is deleted so that only one object restores it.
    explicit BoxesLookedAt(std::function<void(QMessageBox&)> look)
        : QtMessageService(QStringLiteral("SIOPS")), previous_(&messages()), look_(std::move(look))
    {
        setMessageService(this);
    }
    ~BoxesLookedAt() override { setMessageService(previous_); }
    BoxesLookedAt(const BoxesLookedAt&) = delete;
    BoxesLookedAt& operator=(const BoxesLookedAt&) = delete;

    // The zero-delay timer is queued before the base class shows the box; it fires from the box's
    // modal event loop, finds the box as the active modal widget, lets the test look and accepts
    // it. Nothing is looked at or accepted when the active modal widget is not a QMessageBox.
    MessageAnswer show(const Message& message) override
    {
        QTimer::singleShot(0, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                look_(*box);
                box->accept();
            }
        });
        return QtMessageService::show(message);
    }

private:
    MessageService* previous_;
    std::function<void(QMessageBox&)> look_;
};

// On the screen: the status list's columns, from their titles down to the list's foot.
QRect columnsOnScreen(const QTreeWidget& list)
{
    // The width is the header's length, the sum of its visible section sizes, not the list's full
    // width: with sections of 440, 80, 80 and 45 pixels it is 645. The height is the whole list's,
    // titles included.
    return {list.mapToGlobal(QPoint(0, 0)), QSize(list.header()->length(), list.height())};
}

// Shows the window over the whole screen, as the active window, the one the user works in (a
// box of a message without an owner belongs to it). False when it did not become active.
bool shownActiveFillingTheScreen(QWidget& window)
{
    // Sizes the window to the screen's available area before showing it, so its status list
    // crosses the screen's centre; qWaitForWindowActive gives false when the window is not
    // activated within its timeout.
    window.setGeometry(window.screen()->availableGeometry());
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace

class UGeraTest : public QObject {
    Q_OBJECT
private slots:
    void firstOpeningShowsEmptyFieldsAndTheDesign()
    {
        GenerationInstallation setup(2014, {2014});
        Tdm module;
        TfrmGerarBimestral window(module);
        window.show();
        QVERIFY(child<QLineEdit>(window, "edCaminho")->text().isEmpty());
        QVERIFY(child<QLineEdit>(window, "edEmpresa")->text().isEmpty());
        QVERIFY(child<QLabel>(window, "lblNome")->text().isEmpty());
        QVERIFY(child<QLineEdit>(window, "edVersao")->text().isEmpty());
        QVERIFY(child<QCheckBox>(window, "chReceitas")->isChecked());
        QVERIFY(child<QCheckBox>(window, "chDespesas")->isChecked());
        auto* combo = child<QComboBox>(window, "cboReferencia");
        // Index -1 is no bimester chosen, which is what lets the placeholder text show; the six
        // items are the bimesters of a year.
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->placeholderText(), QStringLiteral(" <Escolha o Mês>"));
        QCOMPARE(combo->count(), 6);
        QCOMPARE(combo->itemText(0), QStringLiteral("1º Bimestre (Janeiro -  Fevereiro)"));
        QVERIFY(!child<QPushButton>(window, "btnVisualizar")->isVisible());
        QVERIFY(!child<QPlainTextEdit>(window, "Memo1")->isVisible());
        QCOMPARE(child<QPushButton>(window, "btnGeraArq")->text(), QStringLiteral("Gerar Arquivos"));
        QCOMPARE(child<QPushButton>(window, "BitHelp")->toolTip(), QStringLiteral("Como o que preencher?"));
        auto* list = child<QTreeWidget>(window, "lstStatus");
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("Ocorrência"));
        QCOMPARE(list->columnWidth(0), 440);
        // The regional format is checked with the window open, under the Brazilian settings the
        // installation puts in force.
        QCOMPARE(RegionalSettings::current().shortDateFormat, QStringLiteral("dd/mm/yyyy"));
    }

    void bothWindowsShowTheSameSettingsAndOnlyTheBimonthlyOneTheVersion()
    {
        GenerationInstallation setup(2014, {2014});
        writeSettings(setup, "[SIOPS]\r\nEMPRESA=2\r\nNOME=FUNDO\r\nCAMINHO=/dados/SIOPS/\r\nIBGE=420540\r\nVERSAO=2.1.0\r\n");
        Tdm module;
        TfrmGerarAnual annual(module);
        annual.show();
        QCOMPARE(annual.edEmpresa->text(), QStringLiteral("2"));
        QCOMPARE(annual.lblNome->text(), QStringLiteral("FUNDO"));
        QCOMPARE(annual.edCaminho->text(), QStringLiteral("/dados/SIOPS/"));
        QCOMPARE(annual.edIBGE->text(), QStringLiteral("420540"));
        // The annual window shows a fixed version label and does not take VERSAO, while the
        // bimonthly one puts VERSAO in an editable field; both read the same file through one
        // module.
        QCOMPARE(annual.RzLabel1->text(), QStringLiteral("Versão: 1.3.0"));
        TfrmGerarBimestral bimonthly(module);
        bimonthly.show();
        QCOMPARE(bimonthly.edVersao->text(), QStringLiteral("2.1.0"));
        QCOMPARE(bimonthly.edIBGE->text(), QStringLiteral("420540"));
    }

    // A settings file that cannot be read (a pipe in its place, which the module refuses to
    // read) shows as a missing one does, and the window opens.
    void unreadableSettingsShowAsEmpty()
    {
        GenerationInstallation setup(2014, {2014});
        const QByteArray settings = QFile::encodeName(setup.dataFolder() + QStringLiteral("SIOPSQORA.INI"));
        // mkfifo returns 0 on success; the named pipe stands where the settings file is looked
        // for, with no writer on its other end.
        QCOMPARE(::mkfifo(settings.constData(), 0600), 0);
        ScopedScriptedMessages messages;
        Tdm module;
        TfrmGerarBimestral window(module);
        window.show();
        QVERIFY(window.isVisible());
        for (const QLineEdit* field : {window.edEmpresa, window.edCaminho, window.edIBGE, window.edVersao})
            QVERIFY2(field->text().isEmpty(), qPrintable(field->objectName()));
        QVERIFY(window.lblNome->text().isEmpty());
        // No box is shown either: the unreadable file is passed over without a message.
        QVERIFY(messages.shown().empty());
    }

    // An opening reads the settings file once: showing the window again (after the main
    // window was minimized and restored, say) keeps what the user typed since.
    void typedTextOutlivesAHideAndShow()
    {
        GenerationInstallation setup(2014, {2014});
        writeSettings(setup, "[SIOPS]\r\nEMPRESA=2\r\nNOME=FUNDO\r\nCAMINHO=/dados/\r\nIBGE=420540\r\nVERSAO=2.1.0\r\n");
        Tdm module;
        TfrmGerarBimestral window(module);
        window.show();
        window.edEmpresa->setText(QStringLiteral("3"));
        window.lblNome->setText(QStringLiteral("HOSPITAL"));
        window.edCaminho->setText(QStringLiteral("/saida/"));
        window.edIBGE->setText(QStringLiteral("420541"));
        window.edVersao->setText(QStringLiteral("2.2.0"));
        // Hiding and showing again must not reread the file, which still holds the values written
        // above, so each typed field and the name label keep the typed text.
        window.hide();
        window.show();
        QCOMPARE(window.edEmpresa->text(), QStringLiteral("3"));
        QCOMPARE(window.lblNome->text(), QStringLiteral("HOSPITAL"));
        QCOMPARE(window.edCaminho->text(), QStringLiteral("/saida/"));
        QCOMPARE(window.edIBGE->text(), QStringLiteral("420541"));
        QCOMPARE(window.edVersao->text(), QStringLiteral("2.2.0"));
    }

    void leavingAnEmptiedEntityClearsItsName()
    {
        GenerationInstallation setup(2014, {2014});
        writeSettings(setup, "[SIOPS]\r\nEMPRESA=2\r\nNOME=FUNDO\r\n");
        Tdm module;
        TfrmGerarAnual window(module);
        window.show();
        // Focus-out events reach a widget only while its window is active, so the test waits for
        // activation before moving focus between fields.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.edEmpresa->setFocus();
        window.edEmpresa->setText(QStringLiteral("7"));
        window.edIBGE->setFocus();
        QCOMPARE(window.lblNome->text(), QStringLiteral("FUNDO")); // a typed code is not looked up
        window.edEmpresa->setFocus();
        // Spaces alone count as an empty entity: leaving the field then clears the name, whereas
        // the non-blank code typed before left the name standing.
        window.edEmpresa->setText(QStringLiteral("  "));
        window.edIBGE->setFocus();
        QVERIFY(window.lblNome->text().isEmpty());
    }

    void noKeyChangesTheBimester()
    {
        GenerationInstallation setup(2014, {2014});
        Tdm module;
        TfrmGerarBimestral window(module);
        window.show();
        window.cboReferencia->setFocus();
        // Keys a combo box normally uses to step or jump through its items, a digit included, are
        // all swallowed while the list is closed.
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_2, Qt::Key_PageDown})
            QTest::keyClick(window.cboReferencia, key);
        QCOMPARE(window.cboReferencia->currentIndex(), -1);
        window.cboReferencia->setCurrentIndex(2); // as a choice with the mouse does
        QTest::keyClick(window.cboReferencia, Qt::Key_Up);
        QCOMPARE(window.cboReferencia->currentIndex(), 2);

        // Nor with its list open: the keys reach the list, and Esc closes it without a choice.
        window.cboReferencia->showPopup();
        QAbstractItemView* list = window.cboReferencia->view();
        QTRY_VERIFY(list->isVisible());
        // In an open list Return, Enter and Space would normally choose the highlighted item; here
        // the list stays open and the choice stays at index 2.
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_5})
            QTest::keyClick(list, key);
        QVERIFY(list->isVisible());
        QCOMPARE(window.cboReferencia->currentIndex(), 2);
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(window.cboReferencia->currentIndex(), 2);
    }

    void folderChoiceEndsTheFolderWithItsSeparator()
    {
        GenerationInstallation setup(2014, {2014});
        Tdm module;
        TfrmGerarBimestral window(module);
        window.show();
        QCOMPARE(window.RzSelectFolderDialog1->windowTitle(), QStringLiteral("Selecione o Diretório"));
        // outputFolder ends in a separator; chopping it gives the dialog a folder without one, so
        // the field's trailing slash must come from the window.
        const QString folder = setup.outputFolder().chopped(1);
        // Queued with the dialog as context, this runs inside the dialog's modal loop that
        // btnAbrirClick starts, and accepts the chosen folder.
        QTimer::singleShot(0, window.RzSelectFolderDialog1, [&] {
            window.RzSelectFolderDialog1->setDirectory(folder);
            window.RzSelectFolderDialog1->selectFile(folder);
            QMetaObject::invokeMethod(window.RzSelectFolderDialog1, "accept");
        });
        window.btnAbrirClick();
        QCOMPARE(window.edCaminho->text(), folder + QStringLiteral("/"));

        // A cancelled dialog leaves the field as it was.
        QTimer::singleShot(0, window.RzSelectFolderDialog1, [&] { window.RzSelectFolderDialog1->reject(); });
        window.edCaminho->setText(QStringLiteral("kept"));
        window.btnAbrirClick();
        QCOMPARE(window.edCaminho->text(), QStringLiteral("kept"));
    }

    void annualRunFillsTheStatusListAndResetsTheWindow()
    {
        GenerationInstallation setup(2014, {2014, 2013});
        Tdm module;
        TfrmGerarAnual window(module);
        window.show();
        fillRevenueRun(window, setup);
        bool disabledDuringTheRun = false;
        bool closeRefused = false;
        // Fires while the run turns the event loop: the button is off, close() is refused, and a
        // second click must start no second run, as the single message and the two status items
        // checked below show.
        QTimer::singleShot(0, &window, [&] {
            disabledDuringTheRun = !window.btnGeraArq->isEnabled();
            closeRefused = !window.close();
            window.btnGeraArq->click();
        });
        window.btnGeraArq->click();

        QVERIFY(disabledDuringTheRun);
        QVERIFY(closeRefused);
        QCOMPARE(setup.messages.texts(), QStringList{QStringLiteral("Arquivos Gerados Com Sucesso!")});
        QCOMPARE(window.lstStatus->topLevelItemCount(), 2);
        const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        // One item per database year, the older year first, each with four columns; the date
        // column shows today's date in day/month/year order.
        const QStringList expected[] = {
            {QStringLiteral("Receita da Administração Direta - Exercicio 2013"), "9", today, "0"},
            {QStringLiteral("Receita da Administração Direta - Exercicio 2014"), "9", today, "0"}};
        for (int i = 0; i < 2; ++i) {
            QTreeWidgetItem* item = window.lstStatus->topLevelItem(i);
            for (int column = 0; column < 4; ++column)
                QCOMPARE(item->text(column), expected[i].at(column));
            // State 1 is the status the window writes when a pass ends.
            QCOMPARE(TfrmGerar::stateOf(item), 1);
        }
        QCOMPARE(window.ano(), QStringLiteral("2014"));
        // After the run both gauges are back at zero, while GTodos keeps the maximum it was given.
        QCOMPARE(window.GParte->value(), 0);
        QCOMPARE(window.GTodos->value(), 0);
        QCOMPARE(window.GTodos->maximum(), 6);
        QVERIFY(window.lblStatus->text().isEmpty());
        QVERIFY(window.btnGeraArq->isEnabled());
        QVERIFY(window.btnVisualizar->isEnabled());
        QVERIFY(!window.btnVisualizar->isVisible());
        QVERIFY(window.data.cdsGERAR_REC.recordCount() == 10);
        // close() is accepted now that no run is going on.
        QVERIFY(window.close());
    }

    // The message that ends a run reports on the status list: while it is up, the list's titles
    // and the figures of every pass stay in view, the box standing clear of them. A box stands
    // in the middle of the screen, and of the window in front, which the list crosses.
    void theRunsMessageLeavesTheStatusListInView()
    {
        GenerationInstallation setup(2014, {2014, 2013});
        Tdm module;
        TfrmGerarAnual window(module);
        QVERIFY(shownActiveFillingTheScreen(window));
        QHeaderView* titles = window.lstStatus->header();
        // Precondition: the list's columns cover the screen's centre, so a box left at its usual
        // centred place would overlap them.
        QVERIFY(columnsOnScreen(*window.lstStatus).contains(window.screen()->availableGeometry().center()));
        fillRevenueRun(window, setup);
        QStringList shown;
        QRect box;
        QRect columns;
        QList<int> widths;
        // Records what is on screen while the box is up: its text, its frame, the list's columns
        // and each section's width, 0 for a hidden one.
        BoxesLookedAt boxes([&](QMessageBox& up) {
            shown << up.text();
            box = up.frameGeometry();
            columns = columnsOnScreen(*window.lstStatus);
            for (int section = 0; section < titles->count(); ++section)
                widths << (titles->isSectionHidden(section) ? 0 : titles->sectionSize(section));
        });
        window.btnGeraArq->click();

        QCOMPARE(shown, QStringList{QStringLiteral("Arquivos Gerados Com Sucesso!")});
        QCOMPARE(widths, (QList<int>{440, 80, 80, 45}));
        // frameGeometry includes the box's title bar, so even the frame must stay off the columns.
        QVERIFY2(!box.intersects(columns), "the box stands over the status list's columns");
        QVERIFY(window.close());
    }

    // A dialog opened over the generation window (the relationship editor, the code picker, the
    // entity search) hides the status list: its boxes stand where Qt puts them, over the list.
    void aDialogsMessageStandsWhereQtPutsIt()
    {
        GenerationInstallation setup(2014, {2014, 2013});
        Tdm module;
        TfrmGerarAnual window(module);
        QVERIFY(shownActiveFillingTheScreen(window));
        // A modal dialog owned by the run window; the message below is given the dialog as its
        // owner.
        QDialog dialog(&window);
        dialog.setModal(true);
        dialog.show();
        QRect box;
        BoxesLookedAt boxes([&](QMessageBox& up) { box = up.frameGeometry(); });
        showInformation(QStringLiteral("Parâmetros Salvos Com Sucesso!"), &dialog);
        // A non-empty rectangle proves the look ran on a real box.
        QVERIFY(!box.isEmpty());
        QVERIFY2(box.intersects(columnsOnScreen(*window.lstStatus)), "the dialog's box moved aside");
    }

    void aDatabaseErrorDuringARunIsReportedAndTheWindowIsReadyAgain()
    {
        GenerationInstallation setup(2014, {2014, 2013});
        // A database the run's query no longer fits.
        fixture::EmbeddedDatabase database = fixture::EmbeddedDatabase::open(setup.databasePath(2014));
        // Dropping the EXTRA column of RECDIS and committing before the module opens the database
        // makes the run's revenue query fail during the run.
        database.execute(QStringLiteral("ALTER TABLE RECDIS DROP EXTRA"));
        database.commit();
        Tdm module;
        TfrmGerarAnual window(module);
        window.show();
        fillRevenueRun(window, setup);
        window.btnGeraArq->click();

        // Exactly one error box is shown, and the button is enabled again afterwards.
        QCOMPARE(setup.messages.shown().size(), size_t(1));
        QCOMPARE(setup.messages.shown().front().icon, MessageIcon::Error);
        QVERIFY(window.btnGeraArq->isEnabled());
        QVERIFY(window.close());
    }

    void itsMdiFrameCannotCloseItDuringARun()
    {
        GenerationInstallation setup(2014, {2014, 2013});
        Tdm module;
        QMdiArea area;
        // Created on the heap because addSubWindow makes the frame its parent, and the frame
        // deletes itself on close.
        auto* window = new TfrmGerarAnual(module);
        QMdiSubWindow* frame = area.addSubWindow(window);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        area.show();
        frame->showMaximized();
        fillRevenueRun(*window, setup);
        bool refused = false;
        // Tries to close the frame while the run turns the event loop; the window must refuse.
        QTimer::singleShot(0, frame, [&] { refused = !frame->close(); });
        window->btnGeraArq->click();
        QVERIFY(refused);
        QPointer<QMdiSubWindow> alive = frame;
        QVERIFY(frame->close());
        // WA_DeleteOnClose deletes through deleteLater, so posted deferred deletes are flushed to
        // destroy the frame, and the window with it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive == nullptr);
        // Destroying the window sets the global frmGerarAnual back to null.
        QVERIFY(frmGerarAnual == nullptr);
    }

    // A file that was not written is never shown as generated: the items of its branch carry the
    // red flag by the time the user reads why, whether the file could not be written (the
    // warning) or not even created (the unexpected error).
    void aFileNotWrittenIsFlaggedRedBeforeTheMessage_data()
    {
        // created true: the output file can be made but writing to it throws; false: the output
        // folder does not exist.
        QTest::addColumn<bool>("created");
        QTest::newRow("write fails") << true;
        QTest::newRow("cannot be created") << false;
    }
    void aFileNotWrittenIsFlaggedRedBeforeTheMessage()
    {
        QFETCH(bool, created);
        GenerationInstallation setup(2014, {2014, 2013});
        Tdm module;
        TfrmGerarAnual window(module);
        window.show();
        fillRevenueRun(window, setup);
        // The replaced file writer throws on every write; a path under a folder that does not
        // exist cannot be created at all.
        if (created)
            window.run().setFileWriter([](const QString&, std::string_view) { throw Error(QStringLiteral("disco cheio")); });
        else
            window.edCaminho->setText(setup.outputFolder() + QStringLiteral("nao-existe/"));
        // Reads the state of every status item, in list order.
        const auto states = [&window] {
            QList<int> list;
            for (int index = 0; index < window.lstStatus->topLevelItemCount(); ++index)
                list << TfrmGerar::stateOf(window.lstStatus->topLevelItem(index));
            return list;
        };
        QList<QList<int>> statesAtMessages;
        StatesAtMessages messages([&] { statesAtMessages << states(); });
        window.btnGeraArq->click();

        QCOMPARE(messages.shown().size(), size_t(1));
        // A failed write is a warning, a file that could not be created an error.
        QCOMPARE(messages.shown().front().icon, created ? MessageIcon::Warning : MessageIcon::Error);
        // Both items already carry state 0 when the one message appears, and they keep it
        // afterwards.
        QCOMPARE(statesAtMessages, QList<QList<int>>{(QList<int>{0, 0})});
        QCOMPARE(states(), (QList<int>{0, 0}));
        // No file is left in the output folder in either case.
        QVERIFY(testing::filesIn(setup.outputFolder()).isEmpty());
    }

    void anEmptyPassShowsTheWhiteFlagWithoutFigures()
    {
        GenerationInstallation setup(2014, {2014});
        Tdm module;
        TfrmGerarBimestral window(module);
        window.show();
        // The status text becomes the item's state, "2" giving 2 and "3" giving 3; ilst is the
        // item just written, and with status "3" both figure columns stay empty even though 5 is
        // passed.
        window.ESCREVE_ESTATUS(QStringLiteral("passe"), QStringLiteral("2"), 0, 0);
        QCOMPARE(TfrmGerar::stateOf(window.ilst), 2);
        window.ESCREVE_ESTATUS(QStringLiteral("passe"), QStringLiteral("3"), 5, 0);
        QCOMPARE(TfrmGerar::stateOf(window.ilst), 3);
        QVERIFY(window.ilst->text(1).isEmpty());
        QVERIFY(window.ilst->text(2).isEmpty());
    }

    void helpAndErrorReportOpenModallyAndAreFreed()
    {
        GenerationInstallation setup(2014, {2014});
        Tdm module;
        TfrmGerarBimestral window(module);
        window.show();
        bool helpShown = false;
        // Fires inside the help form's modal loop; frmHelp is set only while the form exists.
        QTimer::singleShot(0, [&] {
            helpShown = frmHelp != nullptr && frmHelp->isModal() && frmHelp->isVisible();
            if (frmHelp != nullptr)
                frmHelp->close();
        });
        window.BitHelp->click();
        QVERIFY(helpShown);
        // Null again after closing, so the form was freed.
        QVERIFY(frmHelp == nullptr);

        QString reportText = QStringLiteral("unset");
        QTimer::singleShot(0, [&] {
            if (FrmErros != nullptr) {
                reportText = FrmErros->Memo1->toPlainText();
                FrmErros->close();
            }
        });
        // With no run made, the error report opens empty.
        window.btnVisualizarClick();
        QVERIFY(reportText.isEmpty());
        QVERIFY(FrmErros == nullptr);
    }

    void theBimonthlyWindowRefuses2014AndKeepsTheLastStatusList()
    {
        GenerationInstallation setup(2014, {2014});
        Tdm module;
        TfrmGerarBimestral window(module);
        window.show();
        // A status line from an earlier run, which the refused run must leave in place.
        window.ESCREVE_ESTATUS(QStringLiteral("anterior"), QStringLiteral("2"), 0, 0);
        window.cboReferencia->setCurrentIndex(0);
        window.edIBGE->setText(QStringLiteral("420540"));
        window.edVersao->setText(QStringLiteral("2.1.0"));
        // First bimester, IBGE code and version are filled, so the refusal comes from the year
        // 2014 alone.
        window.btnGeraArq->click();
        QCOMPARE(setup.messages.texts(), QStringList{QStringLiteral("Nenhum Bimestre Liberado para o SIOPS 2014 !")});
        QCOMPARE(window.lstStatus->topLevelItemCount(), 1);
        QVERIFY(window.btnGeraArq->isEnabled());
        // The refused run saves no settings file.
        QVERIFY(!QFile::exists(setup.dataFolder() + QStringLiteral("SIOPSQORA.INI")));
    }
};

} // namespace siops

// QTEST_MAIN makes the QApplication and runs each private slot as a test; the moc include supplies
// the Q_OBJECT code of a class declared in a .cpp file.
QTEST_MAIN(siops::UGeraTest)
#include "UGeraTest.moc"
