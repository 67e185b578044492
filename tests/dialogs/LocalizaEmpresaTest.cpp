/*
 * Tests TFrmPesquisaEmpresa::pick, the entity search, against a scratch TABEMPRESA. It lists the
 * entities in name order, and OK or a double-click copies the chosen code and name into the
 * caller's field and label. Cancel, close or a failed read of the list leave both unchanged. While
 * the form is shown, FrmPesquisaEmpresa points at it, and afterwards it is null. pick does not
 * return until the form closes, so each test acts on the form from a zero-delay timer scheduled
 * beforehand.
 */
#include "ScratchDatabase.h"
#include "app/SiopsApplication.h"
#include "core/base/MessageService.h"
#include "core/base/Error.h"
#include "core/db/Connection.h"
#include "dialogs/DataGrid.h"
#include "dialogs/LocalizaEmpresa.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace siops;

namespace {

// The rows are inserted out of name order so that the sorting by name shows: codes 3, 1 and 2.
const QStringList kSchema = {
    "CREATE TABLE TABEMPRESA (EMPRESA INTEGER, NOME VARCHAR(60), CODAUDESP VARCHAR(10))",
    "INSERT INTO TABEMPRESA VALUES (3, 'PREFEITURA MUNICIPAL', '1')",
    "INSERT INTO TABEMPRESA VALUES (1, 'CÂMARA MUNICIPAL', '2')",
    "INSERT INTO TABEMPRESA VALUES (2, 'FUNDO MUNICIPAL DE SAÚDE', '3')",
};

// Runs the search as a generation window does, acting on it once it is shown.
void pickWith(Connection& conexao, QLineEdit& field, QLabel& name, std::function<void(TFrmPesquisaEmpresa&)> act)
{
    // The timer fires only once pick is waiting on the shown form, when FrmPesquisaEmpresa points
    // at it.
    QTimer::singleShot(0, [act] { act(*FrmPesquisaEmpresa); });
    TFrmPesquisaEmpresa::pick(conexao, nullptr, &field, &name);
}

} // namespace

class LocalizaEmpresaTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::ScratchDatabase> database_;
    std::unique_ptr<Connection> conexao_;
    QLineEdit field_;
    QLabel name_;

private slots:
    void init()
    {
        // Each test gets a fresh database and connection. The field and label start as "7" and
        // "ANTERIOR", so a caller left alone can be recognised.
        database_ = std::make_unique<testing::ScratchDatabase>(kSchema);
        conexao_ = std::make_unique<Connection>();
        conexao_->params() = database_->params();
        field_.setText(QStringLiteral("7"));
        name_.setText(QStringLiteral("ANTERIOR"));
    }
    void cleanup()
    {
        // The connection is released before the database it is attached to.
        conexao_.reset();
        database_.reset();
    }

    void okTakesTheCurrentRowInNameOrder()
    {
        QStringList names;
        pickWith(*conexao_, field_, name_, [&names](TFrmPesquisaEmpresa& search) {
            for (int row = 0; row < search.gridpesquisa->model()->rowCount(); ++row)
                names << search.gridpesquisa->model()->index(row, 1).data().toString();
            // Record 2 in name order is FUNDO MUNICIPAL DE SAÚDE, whose code is 2.
            search.cdsLocEmpresa.setRecNo(2);
            search.btnOk->click();
        });
        QCOMPARE(names, (QStringList{"CÂMARA MUNICIPAL", "FUNDO MUNICIPAL DE SAÚDE", "PREFEITURA MUNICIPAL"}));
        QCOMPARE(field_.text(), QStringLiteral("2"));
        QCOMPARE(name_.text(), QStringLiteral("FUNDO MUNICIPAL DE SAÚDE"));
        QVERIFY(FrmPesquisaEmpresa == nullptr);
    }

    void doubleClickIsOk()
    {
        pickWith(*conexao_, field_, name_, [](TFrmPesquisaEmpresa& search) {
            DataGrid* grid = search.gridpesquisa;
            // Row 2 is PREFEITURA MUNICIPAL, code 3. The click makes it current before the
            // double-click accepts it.
            const QPoint third = grid->visualRect(grid->model()->index(2, 1)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, third);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, third);
        });
        QCOMPARE(field_.text(), QStringLiteral("3"));
        QCOMPARE(name_.text(), QStringLiteral("PREFEITURA MUNICIPAL"));
    }

    void cancelOrCloseLeavesTheCallerAlone()
    {
        pickWith(*conexao_, field_, name_, [](TFrmPesquisaEmpresa& search) { search.BitBtn1->click(); });
        pickWith(*conexao_, field_, name_, [](TFrmPesquisaEmpresa& search) { search.close(); });
        QCOMPARE(field_.text(), QStringLiteral("7"));
        QCOMPARE(name_.text(), QStringLiteral("ANTERIOR"));
    }

    void okOnAnEmptyListCopiesEmptyTexts()
    {
        // With no rows, OK clears both the field and the label.
        conexao_->execute("DELETE FROM TABEMPRESA");
        pickWith(*conexao_, field_, name_, [](TFrmPesquisaEmpresa& search) { search.btnOk->click(); });
        QCOMPARE(field_.text(), QString());
        QCOMPARE(name_.text(), QString());
    }

    void anUnreadableEntityListLeavesTheCallerAlone()
    {
        ScopedScriptedMessages messages;
        conexao_->execute("DROP TABLE TABEMPRESA");
        // A user who meets an empty search after the error report presses OK.
        QTimer::singleShot(0, [] {
            if (FrmPesquisaEmpresa != nullptr)
                FrmPesquisaEmpresa->btnOk->click();
        });
        QVERIFY_THROWS_EXCEPTION(Error, TFrmPesquisaEmpresa::pick(*conexao_, nullptr, &field_, &name_));
        QVERIFY(FrmPesquisaEmpresa == nullptr);
        QCOMPARE(field_.text(), QStringLiteral("7"));
        QCOMPARE(name_.text(), QStringLiteral("ANTERIOR"));
    }

    void rowsAreZebraAndTheCurrentOneGold()
    {
        const auto colours = [](int recNo, bool selected) {
            GridCellColors colors;
            // The cell's row index is recNo - 1. Records 1 and 2 alternate between two
            // backgrounds, and the selected cell is gold with black text.
            TFrmPesquisaEmpresa::gridpesquisaDrawColumnCell({recNo - 1, recNo, 0, selected, false}, colors);
            return colors;
        };
        QCOMPARE(colours(1, false).background, QColor(0xEF, 0xEF, 0xE6));
        QCOMPARE(colours(2, false).background, QColor(0xF7, 0xF7, 0xEF));
        QCOMPARE(colours(2, true).background, QColor(0xF7, 0xDE, 0x9C));
        QCOMPARE(colours(2, true).text, QColor(Qt::black));
    }
};

int main(int argc, char* argv[])
{
    // The module's application object: an error escaping a handler goes to its report.
    SiopsApplication application(argc, argv);
    LocalizaEmpresaTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "LocalizaEmpresaTest.moc"
