/*
 * Qt tests for the TFrmVinculo dialog, which lists link groups and saves the ticked ones into
 * CADCLI.SIOPS_VINCULO as a run of three-character codes. Each test gets a fresh scratch database
 * built from kSchema, with a Connection pointed at it by init and released by cleanup. The helpers
 * stored and store read and write that one column directly, so a test can set what the dialog
 * loads and check what it saved. Tests drive the dialog through show, setTicked and its buttons,
 * while ScopedScriptedMessages captures the messages it shows.
 */
#include "ScratchDatabase.h"
#include "core/base/MessageService.h"
#include "core/db/Connection.h"
#include "dialogs/UVinculo.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace siops;

namespace {

// Three link groups used by revenue accounts, a fourth that none uses.
const QStringList kSchema = {
    "CREATE TABLE CADCLI (MEXER INTEGER, CLNT1 VARCHAR(60), SIOPS_VINCULO VARCHAR(40))",
    "CREATE TABLE VINGRUPO (VINGRUPO CHAR(3), VINGRUPONOME VARCHAR(60))",
    "CREATE TABLE RECDIS (FICHA INTEGER, VINGRUPO CHAR(3))",
    "INSERT INTO CADCLI VALUES (2014, 'PREFEITURA', NULL)",
    "INSERT INTO VINGRUPO VALUES ('001', 'RECURSOS ORDINÁRIOS')",
    "INSERT INTO VINGRUPO VALUES ('205', 'SAÚDE - RECURSOS VINCULADOS')",
    "INSERT INTO VINGRUPO VALUES ('210', 'SAÚDE - CONVÊNIOS')",
    "INSERT INTO VINGRUPO VALUES ('300', 'NÃO USADO')",
    "INSERT INTO RECDIS VALUES (1, '210')",
    "INSERT INTO RECDIS VALUES (2, '001')",
    "INSERT INTO RECDIS VALUES (3, '205')",
    "INSERT INTO RECDIS VALUES (4, '205')",
};

} // namespace

class VinculoTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::ScratchDatabase> database_;
    // Opened on the scratch database's parameters; cleanup resets it before database_, so the
    // connection never outlives the database it points to.
    std::unique_ptr<Connection> conexao_;

    // Reads the single CADCLI row the schema inserts; a SQL NULL comes back as an invalid
    // QVariant, so tests can check isNull, and anything else comes back as its text.
    QVariant stored()
    {
        const SqlResult result = conexao_->select("SELECT SIOPS_VINCULO FROM CADCLI");
        const Value& value = result.rows.at(0).at(0);
        return value.isNull() ? QVariant() : QVariant(value.toText());
    }
    // The UPDATE has no WHERE, so it sets every CADCLI row, which is the one row here; the value
    // is bound as :V rather than written into the SQL text.
    void store(const QString& value)
    {
        SqlParams params;
        params.set("V", Value(value.toStdString()));
        conexao_->execute("UPDATE CADCLI SET SIOPS_VINCULO = :V", params);
    }

private slots:
    // Runs before each test, so stores, added constraints and dropped tables from one test never
    // reach the next.
    void init()
    {
        database_ = std::make_unique<testing::ScratchDatabase>(kSchema);
        conexao_ = std::make_unique<Connection>();
        conexao_->params() = database_->params();
    }
    void cleanup()
    {
        conexao_.reset();
        database_.reset();
    }

    // Codes are cut three characters at a time: "2052101" gives 205 and 210 and the trailing "1"
    // is dropped, "20" gives nothing, and an item text always yields its first three characters,
    // even "7 -".
    void cutsStoredValueIntoCodes()
    {
        QCOMPARE(storedLinkGroupCodes("2052101"), (QStringList{"205", "210"}));
        QCOMPARE(storedLinkGroupCodes("20"), QStringList());
        QCOMPARE(linkGroupCodeOf("7 - CURTO"), QStringLiteral("7 -"));
    }

    void listsUsedGroupsAndTicksTheStoredOnes()
    {
        store("2052101"); // the seventh character is no code
        TFrmVinculo dialog(*conexao_);
        dialog.show();
        // Group 300 has no RECDIS row and is not listed; the listed groups come out sorted by
        // code.
        QCOMPARE(dialog.itemTexts(), (QStringList{"001 - RECURSOS ORDINÁRIOS", "205 - SAÚDE - RECURSOS VINCULADOS",
                                                  "210 - SAÚDE - CONVÊNIOS"}));
        // The stored order 205, 210 and the list order agree here; only codes that match a listed
        // group are ticked.
        QCOMPARE(dialog.tickedItems(),
                 (QStringList{"205 - SAÚDE - RECURSOS VINCULADOS", "210 - SAÚDE - CONVÊNIOS"}));
    }

    void everyTextIsReadableInTheFixedWindow()
    {
        TFrmVinculo dialog(*conexao_);
        dialog.show();
        // A label passes if it wraps or if its hinted width fits its actual width; the label text
        // is the failure message, so the clipped label can be found.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            QVERIFY2(label->wordWrap() || label->sizeHint().width() <= label->width(), qPrintable(label->text()));
    }

    void saveStoresTickedCodesInListOrder()
    {
        ScopedScriptedMessages messages;
        store("999"); // a stored code that no group matches is dropped by the next save
        TFrmVinculo dialog(*conexao_);
        dialog.show();
        QVERIFY(dialog.tickedItems().isEmpty());
        // Ticked in the order 210, then 001; the save below still writes them in list order,
        // giving "001210".
        dialog.setTicked(2, true);
        dialog.setTicked(0, true);
        dialog.btnOk->click();
        QCOMPARE(stored(), QVariant("001210"));
        QCOMPARE(messages.texts(), QStringList{"Parâmetros Salvos Com Sucesso!"});
        // Success is shown in the plain style, with no error icon.
        QCOMPARE(messages.shown().front().style, MessageStyle::Plain);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // A store the database refuses: the dialog still closes with the OK result, and the error is
    // reported in place of the success message.
    void aRefusedSaveClosesTheDialogAndReportsTheError()
    {
        ScopedScriptedMessages messages;
        // The CHECK refuses any value containing 210, so saving item 2 (code 210) makes the UPDATE
        // fail.
        conexao_->execute("ALTER TABLE CADCLI ADD CONSTRAINT NO_210 CHECK (SIOPS_VINCULO NOT LIKE '%210%')");
        TFrmVinculo dialog(*conexao_);
        dialog.show();
        dialog.setTicked(2, true);
        dialog.btnOk->click();
        // The refused update leaves the column at the NULL the schema inserted.
        QVERIFY(stored().isNull());
        QCOMPARE(messages.shown().size(), size_t(1));
        QCOMPARE(messages.shown().front().icon, MessageIcon::Error);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

    // The groups cannot be listed as the dialog opens: the error is reported and the dialog
    // closes at once without an answer, nothing stored.
    void aListTheDatabaseRefusesIsReportedAndTheDialogCloses()
    {
        ScopedScriptedMessages messages;
        store("205");
        // With RECDIS gone, the query that lists the groups fails while the dialog opens.
        conexao_->execute("DROP TABLE RECDIS");
        TFrmVinculo dialog(*conexao_);
        // Should the dialog stay up, it is ended after a while, so that the test fails instead
        // of waiting.
        bool leftUp = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [&] {
            leftUp = true;
            // Ending with Accepted makes exec return something other than Rejected, so the
            // QCOMPARE below fails at once.
            dialog.done(QDialog::Accepted);
        });
        guard.start(5000);
        // exec must return Rejected by itself, well before the 5000 ms guard fires.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!leftUp);
        QCOMPARE(messages.shown().size(), size_t(1));
        QCOMPARE(messages.shown().front().icon, MessageIcon::Error);
        // The reported error names the missing table.
        QVERIFY(messages.texts().front().contains(QStringLiteral("RECDIS")));
        QCOMPARE(stored(), QVariant("205"));
    }

    void saveWithNothingTickedKeepsThePreviousChoice()
    {
        ScopedScriptedMessages messages;
        store("205");
        TFrmVinculo dialog(*conexao_);
        dialog.show();
        // Index 1 is 205, the only ticked group, so nothing is left ticked; OK still reports
        // success, and the stored "205" stays.
        dialog.setTicked(1, false);
        dialog.btnOk->click();
        QCOMPARE(stored(), QVariant("205"));
        QCOMPARE(messages.texts(), QStringList{"Parâmetros Salvos Com Sucesso!"});
    }

    void clearEmptiesTheStoredValueAndUnticks()
    {
        ScopedScriptedMessages messages;
        store("001205");
        TFrmVinculo dialog(*conexao_);
        dialog.show();
        dialog.Button1->click();
        // After Button1, no item is ticked and the dialog is still open.
        QVERIFY(dialog.tickedItems().isEmpty());
        QVERIFY(dialog.isVisible());
        dialog.BitBtn1->click();
        // Once BitBtn1 is pressed, the column is NULL and no message at all has been shown.
        QVERIFY(stored().isNull());
        QVERIFY(messages.shown().empty());
    }

    // "a01" and "A01" are two groups: a stored code ticks only the group of its own letter case.
    void storedCodesMatchTheirLetterCase()
    {
        conexao_->execute("INSERT INTO VINGRUPO VALUES ('a01', 'MINÚSCULO')");
        conexao_->execute("INSERT INTO VINGRUPO VALUES ('A01', 'MAIÚSCULO')");
        conexao_->execute("INSERT INTO RECDIS VALUES (6, 'a01')");
        conexao_->execute("INSERT INTO RECDIS VALUES (7, 'A01')");
        // "a01210" ticks a01 and 210 but not A01: codes compare with their letter case.
        store("a01210");
        TFrmVinculo dialog(*conexao_);
        dialog.show();
        QCOMPARE(dialog.tickedItems(), (QStringList{"210 - SAÚDE - CONVÊNIOS", "a01 - MINÚSCULO"}));

        // Created only now, so this capture holds just the second dialog's messages.
        ScopedScriptedMessages messages;
        store("a01");
        TFrmVinculo again(*conexao_);
        again.show();
        // Found by its text, since its index depends on where the codes sort; the save writes A01
        // before a01, following the list's order.
        again.setTicked(again.itemTexts().indexOf("A01 - MAIÚSCULO"), true);
        again.btnOk->click();
        QCOMPARE(stored(), QVariant("A01a01"));
    }

    void codesTravelAsAParameter()
    {
        ScopedScriptedMessages messages;
        // The doubled quotes make the code the three characters 'x', apostrophes included; saving
        // it must keep them intact to match below.
        conexao_->execute("INSERT INTO VINGRUPO VALUES ('''x''', 'APÓSTROFO')");
        conexao_->execute("INSERT INTO RECDIS VALUES (5, '''x''')");
        TFrmVinculo dialog(*conexao_);
        dialog.show();
        dialog.setTicked(0, true); // "'x'" sorts first
        dialog.btnOk->click();
        QCOMPARE(stored(), QVariant("'x'"));
    }
};

// Builds the application and runs every private slot as a test, with init before it and cleanup
// after.
QTEST_MAIN(VinculoTest)
#include "VinculoTest.moc"
