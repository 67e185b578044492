// The relationship tools in the editor, used as a user would on the demo installation: F2 with
// the picker, the automatic relationship, the save, and a relationship file exported, a code
// cleared and the file imported again.

#include "relationship/URelacionar.h"

#include "builder/DemoInstallation.h"
#include "builder/EmbeddedDatabase.h"
#include "core/Paths.h"
#include "core/base/MessageService.h"
#include "core/dataset/DataPacket.h"
#include "data/Udm.h"
#include "dialogs/DataGrid.h"
#include "dialogs/PageControl.h"
#include "../core/TestFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace siops;

namespace {

// The window now in front modally, or null when none is.
QWidget* modal()
{
    return QApplication::activeModalWidget();
}

// Runs the steps on the next modal window that opens over `under`, then closes it if the steps
// left it open (a failed check returns early), so that the test ends.
void onNextModal(QWidget* under, std::function<void(QDialog*)> steps)
{
    // A zero-delay timer runs the steps from the event loop. The click or key that opens the
    // dialog blocks in the dialog's own loop until it closes, so the steps cannot run inline.
    QTimer::singleShot(0, [under, steps = std::move(steps)] {
        // Polls until a modal window other than the editor is up; on timeout the check fails and
        // returns from the lambda before the steps run.
        QTRY_VERIFY(modal() != nullptr && modal() != under);
        auto* dialog = qobject_cast<QDialog*>(modal());
        // The dialog may be null if the modal window is not a QDialog; the steps then fail on
        // their own checks.
        steps(dialog);
        // done(0) rejects the dialog so its loop returns and the blocked click or key in the test
        // goes on.
        if (modal() == dialog)
            dialog->done(0);
    });
}

void screenshot(QWidget* window, const char* name)
{
    // Screenshots are written only when SIOPS_SCREENSHOTS names a folder; otherwise nothing is
    // saved.
    const QString folder = qEnvironmentVariable("SIOPS_SCREENSHOTS");
    if (!folder.isEmpty())
        window->grab().save(folder + u'/' + QString::fromLatin1(name));
}

// Opens the editor on a kind as the main window's menu does; true once it is on the screen.
bool shownOn(TFRelacionar& editor, RelacionarTipo tipo)
{
    prepareRelacionar(editor, relacionarKind(tipo));
    editor.show();
    // False if the window is not exposed within QTest's default wait.
    return QTest::qWaitForWindowExposed(&editor);
}

QString savedCode(const QString& database, const QString& where)
{
    // `where` follows "FROM ", so it must start with a table name, e.g. "RECDIS WHERE FICHA = 3".
    const auto rows = fixture::EmbeddedDatabase::open(database).select(
        QStringLiteral("SELECT CONTA_SIOPS FROM ") + where);
    return rows.isEmpty() ? QStringLiteral("<none>") : rows[0][0];
}

} // namespace

// Each slot drives the editor through its widgets on one demo installation built once in
// initTestCase. What one slot saves stays in the databases for the slots after it.
class RelacionarToolsTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    fixture::DemoInstallation demo;
    QString current;

private slots:
    void initTestCase()
    {
        // Builds the demo installation for exercise 2014 inside the temporary folder.
        demo = fixture::createDemoInstallation(folder.path(), 2014);
        // Points the executable folder at the demo, with a trailing slash, so the code under test
        // finds the installation there.
        setExecutableFolder(folder.path() + u'/');
        // The current exercise's database, read directly once an editor is gone.
        current = demo.dataFolder + QStringLiteral("ARQ2014/QORA2014.FDB");
    }

    // Clears the executable folder before the temporary folder is removed with the test object.
    void cleanupTestCase() { setExecutableFolder(QString()); }

    void relatesTheRevenuePageAsAUserWould()
    {
        ScopedScriptedMessages messages;
        Tdm module;
        {
            TFRelacionar editor(module);
            QVERIFY(shownOn(editor, RelacionarTipo::Receita));
            DataSet& page = editor.cdsRECEITA;

            // F2 on the unrelated IRRF account: the picker opens narrowed to its nature.
            QVERIFY(page.locate("CODRE", Value("1112043100")));
            onNextModal(&editor, [&editor](QDialog* picker) {
                // For this account the picker's filter starts at "41112", and its grid lists 2
                // codes.
                QCOMPARE(picker->findChild<QLineEdit*>(QStringLiteral("edCodigo"))->text(), QStringLiteral("41112"));
                auto* grid = picker->findChild<DataGrid*>(QStringLiteral("DBGrid1"));
                QCOMPARE(grid->model()->rowCount(), 2);
                screenshot(picker, "picker-by-f2.png");
                // Down leaves the filter, a second Down moves to the next row, and Return confirms
                // it; the checks below expect 41112043100 as the result.
                QTest::keyClick(picker->findChild<QLineEdit*>(QStringLiteral("edCodigo")), Qt::Key_Down);
                QTest::keyClick(grid, Qt::Key_Down);
                QTest::keyClick(grid, Qt::Key_Return);
                Q_UNUSED(editor);
            });
            // Shift+F2 also opens the picker; keyClick returns only after the picker is closed.
            QTest::keyClick(editor.DBGridR_BIM, Qt::Key_F2, Qt::ShiftModifier);
            QCOMPARE(page.asString("CODRE"), std::string("1112043100"));
            QCOMPARE(page.asString("CONTA_SIOPS"), std::string("41112043100"));
            // The picked code is one pending change, not yet written.
            QCOMPARE(page.changeCount(), 1);

            // The automatic run relates the SUS sub-account.
            editor.BitRelacionar->click();
            QCOMPARE(messages.texts().value(0), QStringLiteral("Relacionamento Automático Executado com Sucesso!"));
            // The automatic run adds one pending change, for the sub-account with CODRE
            // 172133000001 (ficha 7).
            QCOMPARE(page.changeCount(), 2);
            QVERIFY(page.locate("CODRE", Value("172133000001")));
            QCOMPARE(page.asString("CONTA_SIOPS"), std::string("41721330000"));
            page.first();
            screenshot(&editor, "revenue-after-automatic-run.png");

            // OK saves every pending change of the page, so the change count drops to 0.
            editor.btnOK->click();
            QCOMPARE(page.changeCount(), 0);

            // Export, clear a code, import it back, save.
            const QString file = folder.path() + QStringLiteral("/relacoes");
            // The file is chosen without an extension; the check after the export expects ".xml"
            // to have been added.
            onNextModal(&editor, [&file](QDialog* dialog) {
                auto* files = qobject_cast<QFileDialog*>(dialog);
                QVERIFY(files != nullptr);
                QCOMPARE(files->windowTitle(), QStringLiteral("Exportar Arquivos de Relacionamento"));
                files->selectFile(file);
                QMetaObject::invokeMethod(files, "accept");
            });
            editor.BntExportar->click();
            QVERIFY(QFileInfo::exists(file + QStringLiteral(".xml")));

            QVERIFY(page.locate("CODRE", Value("1112043100")));
            // Clears the code so the import has something to restore.
            editor.LimparaCampo1->trigger();
            QVERIFY(page.isNull("CONTA_SIOPS"));
            onNextModal(&editor, [&file](QDialog* dialog) {
                auto* files = qobject_cast<QFileDialog*>(dialog);
                QVERIFY(files != nullptr);
                QCOMPARE(files->windowTitle(), QStringLiteral("Importar Arquivos de Relacionamento"));
                // The encoding offered beside the file changes nothing in what is read.
                auto* encoding = files->findChild<QComboBox*>(QStringLiteral("cbCodificacao"));
                QVERIFY(encoding != nullptr);
                QVERIFY(encoding->isVisible());
                QCOMPARE(encoding->currentText(), QStringLiteral("ANSI"));
                encoding->setCurrentText(QStringLiteral("UTF-8"));
                screenshot(files, "import-dialog.png");
                files->selectFile(file + QStringLiteral(".xml"));
                QMetaObject::invokeMethod(files, "accept");
            });
            // The import brings back 41112043100 from the exported file as a pending change, saved
            // by the OK that follows.
            editor.BntImportar->click();
            QVERIFY(page.locate("CODRE", Value("1112043100")));
            QCOMPARE(page.asString("CONTA_SIOPS"), std::string("41112043100"));
            editor.btnOK->click();
            // Five messages in order, one of them for each save.
            QCOMPARE(messages.texts(),
                     (QStringList{QStringLiteral("Relacionamento Automático Executado com Sucesso!"),
                                  QStringLiteral("Alteração Salva Com Sucesso [Bimestral/Anual - Exercicio Atual]"),
                                  QStringLiteral("Exportado Com Sucesso!"),
                                  QStringLiteral("Arquivo Importado Com Sucesso!"),
                                  QStringLiteral("Alteração Salva Com Sucesso [Bimestral/Anual - Exercicio Atual]")}));
            // Nothing is pending after the second save, so closing asks nothing.
            editor.btncancelar->click();
        }
        // Both codes reached the current exercise's table: the F2 choice for ficha 3 and the
        // automatic one for ficha 7.
        QCOMPARE(savedCode(current, QStringLiteral("RECDIS WHERE FICHA = 3")), QStringLiteral("41112043100"));
        QCOMPARE(savedCode(current, QStringLiteral("RECDIS WHERE FICHA = 7")), QStringLiteral("41721330000"));
    }

    void f2OnThePreviousExercisesExpensePageStaysOnTheChosenCategory()
    {
        ScopedScriptedMessages messages;
        Tdm module;
        TFRelacionar editor(module);
        QVERIFY(shownOn(editor, RelacionarTipo::Despesa));
        // Moves the current exercise's page to row 3 before turning, so the checks after F2 can
        // show that F2 on the other page left it alone.
        editor.cdsDESPESA.setRecNo(3);
        // Tab 1 holds the previous exercise's page.
        editor.RzPageControlD->setCurrentIndex(1);
        DataSet& page = editor.cdsDESPESA_A;
        QVERIFY(page.locate("CATEC", Value("3.3.90.36")));
        QVERIFY(page.isNull("CONTA_SIOPS"));
        onNextModal(&editor, [](QDialog* picker) {
            QCOMPARE(picker->findChild<QLineEdit*>(QStringLiteral("edCodigo"))->text(), QStringLiteral("3339036"));
            picker->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
        QTest::keyClick(editor.DBGridD_ANU, Qt::Key_F2);
        QCOMPARE(page.asString("CATEC"), std::string("3.3.90.36"));
        QCOMPARE(page.asString("CONTA_SIOPS"), std::string("333903600"));
        QCOMPARE(page.changeCount(), 1);
        // The current exercise's page keeps its row and gains no change.
        QCOMPARE(editor.cdsDESPESA.recNo(), 3);
        QCOMPARE(editor.cdsDESPESA.changeCount(), 0);
        QVERIFY(messages.texts().isEmpty());
        // Answers No to the question about the pending change, so the window closes without
        // saving.
        messages.queueAnswer(MessageAnswer::No);
        editor.btncancelar->click();
    }

    // A relationship file cut short (a copy that did not finish, a share that went away while it
    // was read): the import ends with the reason, naming the file, and the editor stays open with
    // the pending changes of both period pages as they were.
    void aFileCutShortEndsTheImportAndKeepsEveryPendingChange()
    {
        ScopedScriptedMessages messages;
        Tdm module;
        TFRelacionar editor(module);
        QVERIFY(shownOn(editor, RelacionarTipo::Receita));
        DataSet& page = editor.cdsRECEITA;
        const QString file = folder.path() + QStringLiteral("/cortado.xml");
        // Writes the page to a file, then keeps only its first half so the import reads a file cut
        // short.
        saveToFile(page, file);
        const QByteArray whole = readBytes(file);
        QVERIFY(writeBytes(file, whole.left(whole.size() / 2)));

        // A code changed on the current exercise's page and left unsaved ("Não") for the previous
        // exercise's page, where another one is changed before the import.
        QVERIFY(page.locate("CODRE", Value("1112043100")));
        page.edit();
        page.setString("CONTA_SIOPS", "41112043100");
        page.post();
        // No to the question asked when turning with the change pending; the current page keeps
        // its change unsaved.
        messages.queueAnswer(MessageAnswer::No);
        editor.RzPageControlR->setCurrentIndex(1);
        DataSet& previous = editor.cdsRECEITA_A;
        QVERIFY(previous.isActive());
        previous.edit();
        previous.setString("CONTA_SIOPS", "49999");
        previous.post();
        // Snapshots of both pages, compared after the import to show that it changed neither.
        const std::string pendingCurrent = writeDataPacket(page);
        const std::string pendingPrevious = writeDataPacket(previous);

        onNextModal(&editor, [&file](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(files != nullptr);
            files->selectFile(file);
            QMetaObject::invokeMethod(files, "accept");
        });
        editor.BntImportar->click();
        // The turn's question and the import's error.
        QCOMPARE(messages.texts().size(), 2);
        // The error names the file; the message text is printed if this fails.
        QVERIFY2(messages.texts().at(1).contains(file), qPrintable(messages.texts().at(1)));
        QVERIFY(editor.isVisible());
        QVERIFY(writeDataPacket(page) == pendingCurrent);
        QVERIFY(writeDataPacket(previous) == pendingPrevious);
        // No to the closing question, so the test ends without saving.
        messages.queueAnswer(MessageAnswer::No);
        editor.btncancelar->click();
    }

    void f2OnTheDeductionPageRefusesARevenueCode()
    {
        ScopedScriptedMessages messages;
        Tdm module;
        TFRelacionar editor(module);
        QVERIFY(shownOn(editor, RelacionarTipo::Deducao));
        onNextModal(&editor, [](QDialog* picker) {
            // The deduction picker starts at "49", the prefix its kind requires.
            QCOMPARE(picker->findChild<QLineEdit*>(QStringLiteral("edCodigo"))->text(), QStringLiteral("49"));
            // A revenue code, starting with 41 rather than 49.
            picker->findChild<QLineEdit*>(QStringLiteral("edCodigo"))->setText(QStringLiteral("41112020000"));
            picker->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
        // Ctrl+F2 also opens the picker on the deduction grid.
        QTest::keyClick(editor.DBGridDEDUZ, Qt::Key_F2, Qt::ControlModifier);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("A Conta Relacionada Não é um Conta de Dedução!")});
        // The refused code leaves no pending change.
        QCOMPARE(editor.cdsDEDUZ.changeCount(), 0);
        // Nothing is pending, so closing asks nothing and no answer is queued.
        editor.btncancelar->click();
    }
};

// Creates the QApplication the widgets need and runs the private slots in declaration order.
QTEST_MAIN(RelacionarToolsTest)
#include "RelacionarToolsTest.moc"
