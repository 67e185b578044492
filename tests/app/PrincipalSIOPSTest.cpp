/*
 * Qt Test suite for the module's main window and application. It covers the launch token check,
 * the status bar and buttons filled from CADCLI, and the caption with the installed file's date.
 * It also covers Esc handling, generation windows in the MDI area, the busy check, the
 * relationship menu entries with the editor they prepare, and the report of errors escaping an
 * event handler. Messages are scripted, so no dialog blocks a test. Generation windows and the
 * relationship editor are replaced through the window's factory and opener setters.
 */
#include "app/SiopsApplication.h"
#include "app/UPrincipalSIOPS.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "core/RegionalSettings.h"
#include "core/db/Connection.h"
#include "core/db/SqlDataSet.h"
#include "builder/FixtureDatabase.h"
#include "relationship/URelacionar.h"
#include "WholeLetters.h"

#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace siops;
using namespace siops::testing;

namespace {

ClienteInfo fixtureCliente()
{
    // The exercise and entity used when a test reads no database.
    return {QStringLiteral("2014"), QStringLiteral("PREFEITURA MUNICIPAL DE TESTE")};
}

StartupContext contextWith(const QStringList& arguments)
{
    // The install folder does not exist, so the caption gets no installed-file date.
    return {arguments, QStringLiteral("/nonexistent/SIOPS_QORA8"), QStringLiteral("8.1.0.0"), fixtureCliente};
}

// A fixture database of the exercise 2014, whose CADCLI names São José, read as the module reads it.
struct FixtureCadcli {
    // Members are built in declaration order: the dataset needs the connection, and the
    // constructor body then points the connection at a fresh fixture database of the exercise.
    QTemporaryDir folder;
    Connection conexao;
    SqlDataSet qrCliente{conexao, QStringLiteral("SELECT * FROM CADCLI")};

    FixtureCadcli() { conexao.params().database = fixture::createYearDatabase(folder.path(), 2014); }
    StartupContext contextWith(const QStringList& arguments)
    {
        // The leading :: calls the free function, not this member of the same name.
        StartupContext context = ::contextWith(arguments);
        // The reader captures this, so the context must not outlive the fixture.
        context.readCliente = [this] { return readCliente(qrCliente); };
        return context;
    }
};

// A generation window of the test's own: a plain widget that frees itself when closed.
QWidget* selfFreeingWindow(const QString& name)
{
    auto* window = new QWidget;
    window->setObjectName(name);
    // WA_DeleteOnClose makes closing the child destroy it, which the QPointer checks in the tests
    // detect.
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

void runDeferredDeletes()
{
    // Objects released through deleteLater are destroyed only when a DeferredDelete event is
    // handled. These tests run no event loop, so the posted deletions are flushed here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An editor with the members the main window prepares, as the relationship editor has them.
struct FakeRelacionar {
    // root owns the label, tab widget and buttons. addTab reparents the three pages into the tab
    // widget.
    QWidget root;
    QLabel* lblTitulo = new QLabel(&root);
    QTabWidget* RzPageControlTipo = new QTabWidget(&root);
    QWidget* TabSheetReceita = new QWidget;
    QWidget* TabSheetDespesa = new QWidget;
    QWidget* TabSheetDeduz = new QWidget;
    QPushButton* BitRelacionar = new QPushButton(&root);
    QPushButton* BntExportar = new QPushButton(&root);
    QPushButton* BntImportar = new QPushButton(&root);
    FakeRelacionar()
    {
        // The tabs are in the order Receita, Despesa, Deduções, unlike RelacionarTipo, so the test
        // checks the selected page by its text.
        RzPageControlTipo->addTab(TabSheetReceita, QStringLiteral("Receita"));
        RzPageControlTipo->addTab(TabSheetDespesa, QStringLiteral("Despesa"));
        RzPageControlTipo->addTab(TabSheetDeduz, QStringLiteral("Deduções"));
    }
};

// Raises, on any event, an ordinary error with its text, or the silent abort when it has none.
class ThrowingObject : public QObject {
public:
    explicit ThrowingObject(QString text) : text_(std::move(text)) {}
    bool event(QEvent*) override
    {
        // An empty text raises the silent Abort, which silentAbortReachingTheLoopShowsNothing
        // relies on.
        if (text_.isEmpty())
            throw Abort();
        throw Error(text_);
    }

private:
    QString text_;
};

} // namespace

class PrincipalSIOPSTest : public QObject {
    Q_OBJECT
private slots:
    void launchCheck_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("userPanel");
        // The second argument must be exactly "Q8": another case or a trailing space is refused.
        // The third argument is the user name shown in panel 3 either way.
        QTest::newRow("no arguments") << QStringList{"SIOPS_QORA8"} << true << "Usuário: ";
        QTest::newRow("wrong case") << QStringList{"SIOPS_QORA8", "q8", "ANA"} << true << "Usuário: ANA";
        QTest::newRow("padded") << QStringList{"SIOPS_QORA8", "Q8 ", "ANA"} << true << "Usuário: ANA";
        QTest::newRow("token") << QStringList{"SIOPS_QORA8", "Q8", "ANA"} << false << "Usuário: ANA";
    }
    void launchCheck()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, refused);
        QFETCH(QString, userPanel);
        ScopedScriptedMessages messages;
        TfrmPrincipalSIOPS window(contextWith(arguments));
        QSignalSpy termination(&window, &TfrmPrincipalSIOPS::terminationRequested);
        window.show();

        // The refusal emits terminationRequested once and shows one error box; an accepted launch
        // does neither.
        QCOMPARE(termination.count(), refused ? 1 : 0);
        QCOMPARE(messages.shown().size(), refused ? std::size_t(1) : std::size_t(0));
        if (refused) {
            const Message& shown = messages.shown().front();
            QCOMPARE(shown.text, QStringLiteral("Este programa só pode ser executado pelo Módulo Principal !"));
            QCOMPARE(shown.caption, QStringLiteral("Atenção"));
            QCOMPARE(shown.icon, MessageIcon::Error);
        }
        // The window is filled once whether or not the module goes on.
        QCOMPARE(window.panelText(3), userPanel);
        // Panels by index: 0 the exercise, 1 the entity, 2 the version, 3 the user.
        QCOMPARE(window.panelText(2), QStringLiteral("Versão : 8.1.0.0"));
        QCOMPARE(window.panelText(0), QStringLiteral("2014"));
    }

    void statusBarAndButtonsFromCadcli()
    {
        ScopedScriptedMessages messages;
        FixtureCadcli cadcli;
        TfrmPrincipalSIOPS window(cadcli.contextWith({"SIOPS_QORA8", "Q8", "ANA"}));
        window.show();
        QCOMPARE(window.panelText(0), QStringLiteral("2014"));
        QCOMPARE(window.panelText(1), QStringLiteral("PREFEITURA MUNICIPAL DE SÃO JOSÉ"));
        // The client query is closed again once CADCLI has been read.
        QVERIFY(!cadcli.qrCliente.isActive());
        // The annual button names the year before the exercise, the bimonthly one the exercise
        // itself.
        QCOMPARE(window.spGeraAnual->text(), QStringLiteral("SIOPS BASE 2013"));
        QCOMPARE(window.spGeraBim->text(), QStringLiteral("SIOPS BASE 2014"));
        QCOMPARE(window.RzGroupBar1->width(), 129);
        QCOMPARE(window.windowTitle(), kMainCaption);
    }

    // Every panel shows the whole of its letters inside its frame: the tilde of "SÃO" and the
    // accent of "JOSÉ" in the entity's name, and those of the user's name, too.
    void statusBarPanelsShowWholeLetters()
    {
        ScopedScriptedMessages messages;
        FixtureCadcli cadcli;
        TfrmPrincipalSIOPS window(cadcli.contextWith({"SIOPS_QORA8", "Q8", "JOSÉ ÂNGELO"}));
        window.show();
        QApplication::processEvents(); // the bar makes room for the texts it was given
        QCOMPARE(window.panelText(1), QStringLiteral("PREFEITURA MUNICIPAL DE SÃO JOSÉ"));
        QCOMPARE(window.panelText(3), QStringLiteral("Usuário: JOSÉ ÂNGELO"));
        // The bar holds exactly four label panels.
        const QList<QLabel*> panels = window.StatusBar1->findChildren<QLabel*>();
        QCOMPARE(panels.size(), 4);
        for (const QLabel* panel : panels) {
            QCOMPARE(QFontInfo(panel->font()).family(), QStringLiteral("Tahoma"));
            // The ink the panel paints must equal the ink of its whole text in its font, so no
            // accent or tilde is cut off; the panel's text names a failing panel.
            QVERIFY2(shownInk(*panel) == wholeInk(*panel, panel->font()), qPrintable(panel->text()));
        }
    }

    void captionNamesTheInstalledFileDate()
    {
        QTemporaryDir folder;
        // Without the installed file, the caption is the bare main caption.
        QCOMPARE(mainCaption(folder.path(), "8.1.0.0"), kMainCaption);

        QFile installed(folder.filePath(kInstalledFileName));
        QVERIFY(installed.open(QIODevice::WriteOnly));
        // Gives the installed file a known modification time, which the caption must print.
        installed.setFileTime(QDateTime(QDate(2014, 3, 5), QTime(14, 7, 9)), QFileDevice::FileModificationTime);
        installed.close();
        // The time follows the process locale: a Brazilian one, whatever the machine running the test.
        struct ScopedLocale {
            QLocale saved;
            // The default locale is restored when the test leaves, so later tests are not
            // affected.
            explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
            ~ScopedLocale() { QLocale::setDefault(saved); }
        } brazilianTime(QLocale(QLocale::Portuguese, QLocale::Brazil));
        const ScopedRegionalSettings brazil(RegionalSettings{});
        QCOMPARE(mainCaption(folder.path(), "8.1.0.0"),
                 kMainCaption + " - Atualizado dia 05/03/2014 14:07:09   Versão : 8.1.0.0");
        // A time of midnight prints the date alone.
        QCOMPARE(dateTimeText(QDateTime(QDate(2014, 3, 5), QTime(0, 0))), QStringLiteral("05/03/2014"));
    }

    void annualCaptionNeedsAnIntegerYear()
    {
        // A non-number, zero and values out of range all throw. "1" is accepted and names the year
        // before it, 0.
        for (const char* year : {"20X4", "0", "10000", "-2147483648"})
            QVERIFY_THROWS_EXCEPTION(Error, annualButtonCaption(QString::fromLatin1(year)));
        QCOMPARE(annualButtonCaption(QStringLiteral("1")), QStringLiteral("SIOPS BASE 0"));
    }

    void escapeClosesTheMainWindow()
    {
        ScopedScriptedMessages messages;
        TfrmPrincipalSIOPS window(contextWith({"SIOPS_QORA8", "Q8"}));
        window.show();
        // Esc on the main window itself hides it.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    // Esc typed in a generation window, in one of its controls or on the window itself, goes up
    // unhandled to the main window, which must not take it for its own Esc.
    void escapeInsideAChildWindowLeavesTheModuleRunning()
    {
        ScopedScriptedMessages messages;
        TfrmPrincipalSIOPS window(contextWith({"SIOPS_QORA8", "Q8"}));
        // The factory replaces the real annual window with a focusable widget holding a line edit.
        window.setGenerationWindowFactory(GenerationKind::Anual, [] {
            QWidget* child = selfFreeingWindow("anual");
            child->setFocusPolicy(Qt::StrongFocus);
            (new QLineEdit(child))->setObjectName(QStringLiteral("edIBGE"));
            return child;
        });
        QSignalSpy termination(&window, &TfrmPrincipalSIOPS::terminationRequested);
        window.show();
        window.spGeraAnual->click();
        QPointer<QMdiSubWindow> child = window.mdiArea()->currentSubWindow();
        QVERIFY(child != nullptr);

        // Esc goes first to the line edit, then to the generation window itself.
        for (QWidget* target : {child->widget()->findChild<QWidget*>(QStringLiteral("edIBGE")), child->widget()}) {
            target->setFocus();
            QCOMPARE(window.focusWidget(), target);
            QTest::keyClick(target, Qt::Key_Escape);
            QVERIFY2(window.isVisible(), qPrintable(target->objectName()));
            // The child must survive Esc as well as the main window.
            QVERIFY(child != nullptr);
        }
        QCOMPARE(termination.count(), 0);
    }

    void sairClosesTheChildFirstThenEndsTheModule()
    {
        ScopedScriptedMessages messages;
        TfrmPrincipalSIOPS window(contextWith({"SIOPS_QORA8", "Q8"}));
        window.setGenerationWindowFactory(GenerationKind::Anual, [] { return selfFreeingWindow("anual"); });
        QSignalSpy termination(&window, &TfrmPrincipalSIOPS::terminationRequested);
        window.show();
        window.spGeraAnual->click();
        QPointer<QMdiSubWindow> child = window.mdiArea()->currentSubWindow();
        QVERIFY(child != nullptr);

        // The first press of Sair only closes the open child; the second, with no child left, asks
        // for termination.
        window.SpeedButton1->click();
        QVERIFY(child == nullptr); // freed at once
        QCOMPARE(termination.count(), 0);
        window.SpeedButton1->click();
        QCOMPARE(termination.count(), 1);
    }

    void generationButtonReplacesTheOpenChild()
    {
        ScopedScriptedMessages messages;
        TfrmPrincipalSIOPS window(contextWith({"SIOPS_QORA8", "Q8"}));
        window.setGenerationWindowFactory(GenerationKind::Anual, [] { return selfFreeingWindow("anual"); });
        window.setGenerationWindowFactory(GenerationKind::Bimestral, [] { return selfFreeingWindow("bimestral"); });
        window.show();
        window.spGeraAnual->click();
        QPointer<QWidget> annual = window.mdiArea()->currentSubWindow()->widget();

        window.spGeraBim->click();
        // The replaced child leaves through a deferred delete, so it is gone only after the flush.
        runDeferredDeletes();
        QVERIFY(annual == nullptr);
        QCOMPARE(window.mdiArea()->subWindowList().size(), 1);
        QMdiSubWindow* current = window.mdiArea()->currentSubWindow();
        QCOMPARE(current->widget()->objectName(), QStringLiteral("bimestral"));
        // The new child opens maximized, and the main window's updates are on again after the
        // swap.
        QVERIFY(current->isMaximized());
        QVERIFY(window.updatesEnabled());

        // The same button again gives a fresh instance.
        QPointer<QWidget> first = current->widget();
        window.spGeraBim->click();
        runDeferredDeletes();
        QVERIFY(first == nullptr);
        QCOMPARE(window.mdiArea()->currentSubWindow()->widget()->objectName(), QStringLiteral("bimestral"));
    }

    // A generation window can be neither minimized, maximized, restored nor closed from its
    // frame, and being maximized it puts no such button in the menu bar.
    void generationChildHasNoBorderIcons()
    {
        ScopedScriptedMessages messages;
        TfrmPrincipalSIOPS window(contextWith({"SIOPS_QORA8", "Q8"}));
        window.setGenerationWindowFactory(GenerationKind::Anual, [] { return selfFreeingWindow("anual"); });
        window.show();
        window.spGeraAnual->click();
        QMdiSubWindow* child = window.mdiArea()->currentSubWindow();
        QVERIFY(child->isMaximized());
        const Qt::WindowFlags flags = child->windowFlags();
        for (const Qt::WindowType hint : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                          Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
            QVERIFY(!flags.testFlag(hint));
        // Without a system menu the frame offers no way to close or resize the child.
        QVERIFY(child->systemMenu() == nullptr);
        for (const Qt::Corner side : {Qt::TopLeftCorner, Qt::TopRightCorner}) {
            const QWidget* corner = window.MainMenu1->cornerWidget(side);
            // A corner widget may be absent, hidden or of zero width; any of these leaves no frame
            // button in the menu bar.
            QVERIFY(corner == nullptr || !corner->isVisible() || corner->sizeHint().width() <= 0);
        }
    }

    void aRunInProgressKeepsTheMainWindowAndItsChild()
    {
        ScopedScriptedMessages messages;
        TfrmPrincipalSIOPS window(contextWith({"SIOPS_QORA8", "Q8"}));
        window.setGenerationWindowFactory(GenerationKind::Anual, [] { return selfFreeingWindow("anual"); });
        window.setGenerationWindowFactory(GenerationKind::Bimestral, [] { return selfFreeingWindow("bimestral"); });
        bool busy = false;
        // The window asks this callback before acting, so switching the local variable simulates a
        // run starting and ending.
        window.setBusyCheck([&busy] { return busy; });
        QSignalSpy termination(&window, &TfrmPrincipalSIOPS::terminationRequested);
        window.show();
        window.spGeraAnual->click();
        QPointer<QWidget> annual = window.mdiArea()->currentSubWindow()->widget();

        busy = true;
        // While busy, Sair, the bimonthly button, close() and Esc all leave the window and its
        // child in place.
        window.SpeedButton1->click();
        window.spGeraBim->click();
        runDeferredDeletes();
        QVERIFY(annual != nullptr);
        QCOMPARE(window.mdiArea()->subWindowList().size(), 1);
        QVERIFY(!window.close());
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());
        QCOMPARE(termination.count(), 0);

        busy = false;
        // Once the run ends, Sair frees the child and the window may close.
        window.SpeedButton1->click();
        QVERIFY(annual == nullptr);
        QVERIFY(window.close());
    }

    // The relationship editor starts on a connection of its own making and the link-group
    // dialog writes to the database: neither opens under a run still reading from it.
    void aRunInProgressOpensNoMenuEntry()
    {
        ScopedScriptedMessages messages;
        TfrmPrincipalSIOPS window(contextWith({"SIOPS_QORA8", "Q8"}));
        int opened = 0;
        // Counts opens instead of building the real editor.
        window.setRelacionarOpener([&opened](const RelacionarKind&) { ++opened; });
        bool busy = true;
        window.setBusyCheck([&busy] { return busy; });
        window.show();
        // Without a data module the link-group dialog could not even be made: refused, it is not.
        for (QAction* entry : {window.Relacionamentoda1, window.RelacionamentodaReceitadeDeduoAdmDireta1,
                               window.RelacionamentodaDespesaAdmDireta1, window.SelecioneosVinculosqueDesejaUtilizar1})
            entry->trigger();
        QCOMPARE(opened, 0);
        // A refusal while busy is silent.
        QVERIFY(messages.shown().empty());

        busy = false;
        window.Relacionamentoda1->trigger();
        QCOMPARE(opened, 1);
    }

    void relationshipEntriesPrepareTheEditor_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("buttons");
        // tipo indexes the list of menu entries, which follows the order of RelacionarTipo.
        QTest::newRow("revenue") << int(RelacionarTipo::Receita) << "Relacionamento dos Códigos SIOPS [RECEITA]"
                                 << "Receita" << true;
        QTest::newRow("deduction") << int(RelacionarTipo::Deducao)
                                   << "Relacionamento dos Códigos SIOPS [RECEITA DEDUÇÃO]" << "Deduções" << false;
        QTest::newRow("expense") << int(RelacionarTipo::Despesa) << "Relacionamento dos Códigos SIOPS [DESPESA]"
                                 << "Despesa" << true;
    }
    void relationshipEntriesPrepareTheEditor()
    {
        QFETCH(int, tipo);
        QFETCH(QString, title);
        QFETCH(QString, page);
        QFETCH(bool, buttons);
        ScopedScriptedMessages messages;
        TfrmPrincipalSIOPS window(contextWith({"SIOPS_QORA8", "Q8"}));
        std::optional<RelacionarKind> opened;
        window.setRelacionarOpener([&](const RelacionarKind& kind) { opened = kind; });
        const QList<QAction*> entries = {window.Relacionamentoda1, window.RelacionamentodaReceitadeDeduoAdmDireta1,
                                         window.RelacionamentodaDespesaAdmDireta1};
        entries.at(tipo)->trigger();
        QVERIFY(opened.has_value());
        QCOMPARE(int(opened->tipo), tipo);

        FakeRelacionar editor;
        // prepareRelacionar sets the title, selects the kind's tab, and shows the three buttons
        // only on kinds with automaticAndFileButtons.
        prepareRelacionar(editor, *opened);
        QCOMPARE(editor.lblTitulo->text(), title);
        const QTabWidget* pages = editor.RzPageControlTipo;
        QCOMPARE(pages->tabText(pages->currentIndex()), page);
        QVERIFY(pages->currentWidget()->isVisibleTo(&editor.root));
        // Every tab header is hidden, so the user cannot switch to another kind.
        for (int index = 0; index < pages->count(); ++index)
            QVERIFY(!pages->isTabVisible(index));
        QCOMPARE(editor.BitRelacionar->isVisibleTo(&editor.root), buttons);
        QCOMPARE(editor.BntExportar->isVisibleTo(&editor.root), buttons);
        QCOMPARE(editor.BntImportar->isVisibleTo(&editor.root), buttons);
    }

    void uncaughtErrorGoesToTheGeneralReport_data()
    {
        QTest::addColumn<QString>("raised");
        QTest::addColumn<QString>("reported");
        // The report ends a text with a full stop unless it already ends in "." or "!"; a trailing
        // digit also gets one.
        QTest::newRow("ends in a letter") << "Operation aborted" << "Operation aborted.";
        QTest::newRow("ends in a full stop") << "Falha de teste." << "Falha de teste.";
        QTest::newRow("ends in an exclamation") << "Arquivo inválido!" << "Arquivo inválido!";
        QTest::newRow("ends in a digit") << "Erro 335544344" << "Erro 335544344.";
    }
    void uncaughtErrorGoesToTheGeneralReport()
    {
        QFETCH(QString, raised);
        QFETCH(QString, reported);
        ScopedScriptedMessages messages;
        ThrowingObject thrower(raised);
        QEvent event(QEvent::User);
        // The exception never reaches the test: sendEvent returns false, and the report is the one
        // scripted message, with the application title and error icon.
        QVERIFY(!QCoreApplication::sendEvent(&thrower, &event));
        QCOMPARE(messages.texts(), QStringList{reported});
        QCOMPARE(messages.shown().front().caption, kApplicationTitle);
        QCOMPARE(messages.shown().front().icon, MessageIcon::Error);
    }

    void silentAbortReachingTheLoopShowsNothing()
    {
        ScopedScriptedMessages messages;
        ThrowingObject thrower{QString()};
        QEvent event(QEvent::User);
        // The silent Abort also stops the event, but shows no message.
        QVERIFY(!QCoreApplication::sendEvent(&thrower, &event));
        QVERIFY(messages.shown().empty());
    }
};

int main(int argc, char* argv[])
{
    // The application is built before the test object, so the events the tests send pass through
    // it.
    SiopsApplication application(argc, argv);
    PrincipalSIOPSTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PrincipalSIOPSTest.moc"
