/*
 * Checks the SIOPS code-list picker and the functions behind it: narrowing a list by code or
 * description, the colour of each grid cell, and a list that refuses new or deleted rows. Each
 * dialog test first schedules its steps with whenShown and then calls pickSiopsCode, which blocks
 * in the modal dialog's event loop. The timer fires inside that loop, finds the dialog as the
 * active modal widget, drives it with QTest keys and clicks, and leaves it closed. pickSiopsCode
 * then returns its result: empty after Esc or Voltar, and a code and tag after a confirmed row.
 * Tabdef supplies the sample lists in a temporary folder, and ScopedScriptedMessages records the
 * messages the dialog shows.
 */
#include "relationship/ULista.h"

#include "Pages.h"
#include "WholeLetters.h"
#include "builder/CodeLists.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "core/dataset/DataSet.h"
#include "dialogs/DataGrid.h"
#include "dialogs/Faces.h"

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <functional>

using namespace siops;
using namespace siops::testing;

namespace {

// The codes the list shows, in its order.
QStringList shownCodes(DataSet& list)
{
    // Reads rows by position, so the order is whatever the list's index currently gives.
    QStringList codes;
    for (int row = 0; row < list.recordCount(); ++row)
        codes << list.valueAt(row, list.fieldIndex("CODIGO")).toText();
    return codes;
}

// Yields null when no modal widget is active or when the active one is not a QDialog.
QDialog* picker()
{
    return qobject_cast<QDialog*>(QApplication::activeModalWidget());
}

// Looks a child up by object name on the active picker; it is null when no child has that name,
// and the picker must already be shown.
template <typename T> T* part(const char* name)
{
    return picker()->findChild<T*>(QString::fromLatin1(name));
}

// Runs the steps on the shown picker, one turn of the event loop after it appears. A picker
// still open after them (a failed check returns early) is closed, so the test ends.
void whenShown(std::function<void()> steps)
{
    // A zero delay runs the steps only once control is back in an event loop, which here is the
    // loop pickSiopsCode opens. QTRY_VERIFY keeps polling until the dialog has actually appeared.
    QTimer::singleShot(0, [steps = std::move(steps)] {
        QTRY_VERIFY(picker() != nullptr);
        steps();
        if (QDialog* open = picker())
            open->done(0);
    });
}

// Double-clicks a point of the list with the mouse: the first click of a double-click comes
// to the list as a click, the second as the double-click.
void doubleClickAt(DataGrid* grid, QPoint point)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, point);
}

void doubleClickRow(DataGrid* grid, int row)
{
    // Aims at the centre of the row's first cell, as laid out on screen at that moment.
    doubleClickAt(grid, grid->visualRect(grid->model()->index(row, 0)).center());
}

bool hasFocus(QWidget* widget)
{
    // Asks the dialog which of its children holds its focus.
    return picker()->focusWidget() == widget;
}

// Where screenshots go when asked for (SIOPS_SCREENSHOTS, under a real X server).
void screenshot(const char* name)
{
    // With the variable unset or empty, no screenshot is taken.
    const QString folder = qEnvironmentVariable("SIOPS_SCREENSHOTS");
    if (!folder.isEmpty())
        picker()->grab().save(folder + u'/' + QString::fromLatin1(name));
}

// The strip under the list: yellow letters on teal.
const QColor kStripText(Qt::yellow);
const QColor kStripBackground(0x40, 0x80, 0x80);

// Takes a copy of the font with bold turned off, to measure the lighter face the strip is compared
// against.
QFont regularOf(QFont font)
{
    font.setBold(false);
    return font;
}

} // namespace

class ListaTest : public QObject {
    Q_OBJECT

    Tabdef tabdef;
    // tabdef is declared first, so its folder, and the lists written into it, exist before this
    // path is built.
    QString receita = tabdef.folder + QStringLiteral("SIOPS_RECEITA.XML");

private slots:
    // The faces the module draws with.
    void initTestCase() { useProductFaces(); }

    void searches_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("codes");
        // Every code of the sample list, sorted, which is what an empty search is expected to show
        // under the CODIGO index.
        const QStringList all = [] {
            QStringList codes;
            for (const auto& row : fixture::codeListRows(QStringLiteral("SIOPS_RECEITA")))
                codes << row.codigo;
            codes.sort();
            return codes;
        }();
        QTest::newRow("both empty: the whole list") << QString() << QString() << all;
        // saude plays no part in the expected rows: they are exactly the codes under 4172, so a
        // non-empty code means the description is not used.
        QTest::newRow("code prefix wins over the description")
            << "4172" << "saude" << QStringList{"41721010200", "41721330000", "41722010100"};
        QTest::newRow("description words, a to z upper-cased")
            << "" << "restitui" << QStringList{"41922990000", "49111130501"};
        // Lower-case "saúde" finds nothing while "SAÚDE" finds 41761010000. Typed text therefore
        // has only a to z raised to upper case, and accented letters must already be capitals to
        // match.
        QTest::newRow("an accented letter keeps its case") << "" << QString::fromUtf8("saúde") << QStringList{};
        QTest::newRow("an upper-case accented letter matches")
            << "" << QString::fromUtf8("SAÚDE") << QStringList{"41761010000"};
        QTest::newRow("a prefix that matches nothing") << "9" << "" << QStringList{};
        // A quote, a percent sign and an underscore are each taken as the character itself: the
        // search finds nothing and raises no error.
        QTest::newRow("a quote in the code") << "41'" << "" << QStringList{};
        QTest::newRow("a quote in the description") << "" << "d'agua" << QStringList{};
        QTest::newRow("percent is only a character") << "4%" << "" << QStringList{};
        QTest::newRow("underscore is only a character") << "" << "R_CEITA" << QStringList{};
        QTest::newRow("percent in the description") << "" << "%" << QStringList{};
    }

    void searches()
    {
        QFETCH(QString, code);
        QFETCH(QString, description);
        QFETCH(QStringList, codes);
        DataSet list;
        fixture::fillCodeList(list, QStringLiteral("SIOPS_RECEITA"));
        list.setIndexFieldNames("CODIGO");
        // Narrows the list in place; the test then reads the rows that remain.
        searchCodeList(list, code, description);
        QCOMPARE(shownCodes(list), codes);
    }

    void rowColours_data()
    {
        // Each row gives the CHAVE value of a one-row list and the cell being painted.
        QTest::addColumn<QString>("chave");  // "<null>": no value
        QTest::addColumn<int>("recNo");
        QTest::addColumn<bool>("current");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("bold");
        // A CHAVE of "#" is treated as valid and follows the odd and even zebra by recNo.
        // Lower-case "n" does too, so only a capital N, an empty string or no value is
        // highlighted. The current row's colour overrides both, and bold comes only when the
        // current row is also highlighted.
        QTest::newRow("valid, odd row") << "#" << 1 << false << QColor(0xDADAC5) << false;
        QTest::newRow("valid, even row") << "#" << 2 << false << QColor(0xF9F9F7) << false;
        QTest::newRow("lower-case n follows the zebra") << "n" << 3 << false << QColor(0xDADAC5) << false;
        QTest::newRow("N highlighted") << "N" << 2 << false << QColor(0x6AB5B5) << false;
        QTest::newRow("empty highlighted") << "" << 1 << false << QColor(0x6AB5B5) << false;
        QTest::newRow("no value highlighted") << "<null>" << 1 << false << QColor(0x6AB5B5) << false;
        QTest::newRow("current row") << "#" << 1 << true << QColor(0xFFB66C) << false;
        QTest::newRow("current highlighted row is bold") << "N" << 2 << true << QColor(0xFFB66C) << true;
    }

    void rowColours()
    {
        QFETCH(QString, chave);
        QFETCH(int, recNo);
        QFETCH(bool, current);
        QFETCH(QColor, background);
        QFETCH(bool, bold);
        DataSet list;
        const std::string key = chave.toStdString();
        fillCodeList(list, {{"41", chave == u"<null>" ? std::nullopt : std::optional(key)}});
        // Only recNo and selected are set; every other field of the cell keeps its default.
        GridCell cell;
        cell.recNo = recNo;
        cell.selected = current;
        GridCellColors colors;
        listaCellColors(list, cell, colors);
        QCOMPARE(colors.background, background);
        QCOMPARE(colors.text, QColor(Qt::black));
        QCOMPARE(colors.bold, bold);
    }

    void theListNeitherGrowsNorShrinks()
    {
        DataSet list;
        fixture::fillCodeList(list, QStringLiteral("SIOPS_RECEITA"));
        // After this, append leaves the list in Browse without adding a row, and deleteRow throws
        // Abort. The row count and change count stay as they were.
        keepListWhole(list);
        const int rows = list.recordCount();
        list.append();
        QCOMPARE(list.state(), DataSet::State::Browse);
        QVERIFY_THROWS_EXCEPTION(Abort, list.deleteRow());
        QCOMPARE(list.recordCount(), rows);
        QCOMPARE(list.changeCount(), 0);
    }

    void opensNarrowedAndGoesBackWithEsc()
    {
        whenShown([] {
            QCOMPARE(picker()->windowTitle(), QStringLiteral("LISTA"));
            // The arguments are the list file, the title shown in pNome, the code prefix placed in
            // edCodigo and the status line. Prefix 41721 alone narrows the list to two rows, and
            // the dialog opens with focus in edCodigo.
            QCOMPARE(picker()->size(), QSize(743, 457));
            QVERIFY(!(picker()->windowFlags() & Qt::WindowCloseButtonHint));
            QCOMPARE(part<QLabel>("pNome")->text(), QStringLiteral("Lista de Códigos da Receita do SIOPS"));
            QCOMPARE(part<QLabel>("lblStatus")->text(), QStringLiteral("1721330000 - TRANSFERÊNCIAS"));
            QCOMPARE(part<QLineEdit>("edCodigo")->text(), QStringLiteral("41721"));
            QCOMPARE(part<DataGrid>("DBGrid1")->model()->rowCount(), 2);
            QCOMPARE(part<QPushButton>("btncancelar")->text(), QStringLiteral("&Voltar"));
            QCOMPARE(part<QPushButton>("btnOK")->text(), QStringLiteral("&OK"));
            QCOMPARE(part<QPushButton>("BitPesquisar")->text(), QStringLiteral("Pesquisa"));
            QVERIFY(hasFocus(part<QLineEdit>("edCodigo")));
            screenshot("picker-narrowed.png");
            QTest::keyClick(picker(), Qt::Key_Escape);
        });
        const auto picked = pickSiopsCode({receita, QStringLiteral("Lista de Códigos da Receita do SIOPS"),
                                           QStringLiteral("41721"), QStringLiteral("1721330000 - TRANSFERÊNCIAS")});
        QVERIFY(!picked);
    }

    // The strip names the account being related in yellow bold Tahoma: every letter whole, the
    // accents and tildes of the capitals included, bold, its stems heavier than the regular
    // face's, and evenly set.
    void theStatusStripShowsTheWholeNameInBold_data()
    {
        QTest::addColumn<QString>("status");
        QTest::newRow("acute on a capital") << QStringLiteral("3319001000 - PESSOA FÍSICA");
        QTest::newRow("tilde and cedilla") << QStringLiteral("1922990000 - INDENIZAÇÕES E RESTITUIÇÕES");
        QTest::newRow("circumflex") << QStringLiteral("1721330000 - TRANSFERÊNCIAS");
    }
    void theStatusStripShowsTheWholeNameInBold()
    {
        QFETCH(QString, status);
        whenShown([&status] {
            auto* strip = part<QLabel>("lblStatus");
            QCOMPARE(strip->text(), status);
            QCOMPARE(QFontInfo(strip->font()).family(), QStringLiteral("Tahoma"));
            QVERIFY(strip->font().bold());
            QCOMPARE(lettersOf(*strip), kStripText);
            QCOMPARE(backgroundOf(*strip), kStripBackground);
            // Equal ink against wholeInk means no letter is clipped. More than 1.3 times the ink
            // of the regular face means the letters really were drawn bold.
            const int shown = shownInk(*strip);
            QCOMPARE(shown, wholeInk(*strip, strip->font()));
            QVERIFY2(shown > 1.3 * wholeInk(*strip, regularOf(strip->font())),
                     "the strip is drawn no heavier than the regular face");
            // Each letter takes the whole pixels of its bitmap, so no gap opens inside a word.
            const QFontMetricsF metrics(strip->font());
            for (const QChar letter : status)
                QCOMPARE(metrics.horizontalAdvance(letter), std::round(metrics.horizontalAdvance(letter)));
            screenshot("picker-status-strip.png");
            part<QPushButton>("btncancelar")->click();
        });
        // Any title and prefix will do here; only the status line is under test.
        QVERIFY(!pickSiopsCode({receita, QStringLiteral("T"), QStringLiteral("4"), status}));
    }

    void describesOnEnterAndConfirmsFromTheList()
    {
        whenShown([] {
            auto* edCodigo = part<QLineEdit>("edCodigo");
            auto* edPesquisa = part<QLineEdit>("edPesquisa");
            auto* grid = part<DataGrid>("DBGrid1");
            // Clearing the code shows all 19 sample rows before any description is typed.
            edCodigo->clear();
            QCOMPARE(grid->model()->rowCount(), 19);
            screenshot("picker-whole-list.png");
            QTest::keyClicks(edPesquisa, QStringLiteral("cota"));
            QCOMPARE(grid->model()->rowCount(), 19);  // not before Enter
            QTest::keyClick(edPesquisa, Qt::Key_Return);
            QCOMPARE(grid->model()->rowCount(), 2);
            QVERIFY(picker() != nullptr);  // Enter searched, it did not confirm
            // Down in the description field hands focus to the grid on its first row. A second
            // Down moves to row 1, and Return there confirms that row's code and tag.
            QTest::keyClick(edPesquisa, Qt::Key_Down);
            QVERIFY(hasFocus(grid));
            QCOMPARE(grid->currentIndex().row(), 0);
            QTest::keyClick(grid, Qt::Key_Down);
            QTest::keyClick(grid, Qt::Key_Return);
        });
        const auto picked = pickSiopsCode({receita, QStringLiteral("T"), QStringLiteral("4"), QString()});
        QVERIFY(picked);
        QCOMPARE(picked->codigo, std::string("41722010100"));
        QCOMPARE(picked->tag, std::string("R07"));
    }

    void emptyingTheCodeFallsToTheDescription()
    {
        whenShown([] {
            QTest::keyClicks(part<QLineEdit>("edPesquisa"), QStringLiteral("iss"));
            // With the description already typed, emptying edCodigo searches by description at
            // once. The Pesquisa button then gives the same two rows.
            part<QLineEdit>("edCodigo")->clear();
            QCOMPARE(part<DataGrid>("DBGrid1")->model()->rowCount(), 2);
            part<QPushButton>("BitPesquisar")->click();
            QCOMPARE(part<DataGrid>("DBGrid1")->model()->rowCount(), 2);
            part<QPushButton>("btncancelar")->click();
        });
        QVERIFY(!pickSiopsCode({receita, QStringLiteral("T"), QStringLiteral("41"), QString()}));
    }

    void doubleClickOnATitleIsRefusedAndThePickerStays()
    {
        ScopedScriptedMessages messages;
        whenShown([&messages] {
            auto* grid = part<DataGrid>("DBGrid1");
            // Row 0 is 41000000000, which the picker refuses as a title. It shows an information
            // message and stays open, and the later double-click on row 2 confirms 41112020000.
            QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("41000000000"));
            doubleClickRow(grid, 0);
            QCOMPARE(messages.texts(), QStringList{QStringLiteral("A Conta Relacionada Não Pode Ser Título!")});
            QCOMPARE(messages.shown()[0].caption, QStringLiteral("Atenção"));
            QCOMPARE(messages.shown()[0].icon, MessageIcon::Information);
            QVERIFY(picker() != nullptr);
            doubleClickRow(grid, 2);
        });
        const auto picked = pickSiopsCode({receita, QStringLiteral("T"), QStringLiteral("41"), QString()});
        QVERIFY(picked);
        QCOMPARE(picked->codigo, std::string("41112020000"));
    }

    // Blank space on the list, under the rows or on a list that shows none, judges the current
    // row: the title that heads the list, or no row at all, which reads as a title.
    void doubleClickOnBlankSpaceJudgesTheCurrentRow_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("under the rows") << QStringLiteral("411");
        QTest::newRow("a list that shows no row") << QStringLiteral("9");
    }
    void doubleClickOnBlankSpaceJudgesTheCurrentRow()
    {
        QFETCH(QString, prefix);
        ScopedScriptedMessages messages;
        whenShown([&messages] {
            auto* grid = part<DataGrid>("DBGrid1");
            const int rows = grid->model()->rowCount();
            // Clicks 20 pixels under the last row's bottom edge, or 20 pixels from the top when
            // the list has no rows. The check below makes sure that point is still inside the
            // viewport.
            const int below = rows == 0 ? 0 : grid->visualRect(grid->model()->index(rows - 1, 0)).bottom();
            QVERIFY(below + 20 < grid->viewport()->height());
            doubleClickAt(grid, QPoint(10, below + 20));
            QCOMPARE(messages.texts(), QStringList{QStringLiteral("A Conta Relacionada Não Pode Ser Título!")});
            QVERIFY(picker() != nullptr);
            part<QPushButton>("btncancelar")->click();
        });
        // Prefix 411 leaves rows with the heading title current. Prefix 9 leaves no row at all,
        // which is refused the same way.
        QVERIFY(!pickSiopsCode({receita, QStringLiteral("T"), prefix, QString()}));
    }

    void okOnAnEmptyListConfirmsNothing()
    {
        whenShown([] {
            QCOMPARE(part<DataGrid>("DBGrid1")->model()->rowCount(), 0);
            part<QPushButton>("btnOK")->click();
        });
        // Prefix 9 leaves no rows. Unlike Esc or Voltar, OK then returns a result, but one whose
        // code and tag are both empty.
        const auto picked = pickSiopsCode({receita, QStringLiteral("T"), QStringLiteral("9"), QString()});
        QVERIFY(picked);
        QVERIFY(picked->codigo.empty());
        QVERIFY(picked->tag.empty());
    }

    void helpTellsWhereTheListsComeFrom()
    {
        ScopedScriptedMessages messages;
        whenShown([&messages] {
            part<QToolButton>("spHelp")->click();
            QCOMPARE(messages.texts(), QStringList{QStringLiteral("Atulize o Arquivo XML, faça o Download do Módulo:"
                                                                  "\r\rArquivos Auxiliares (Tabdef)\r\r"
                                                                  "Instale o Aplicativo ")});
            QCOMPARE(messages.shown()[0].caption, QStringLiteral("ATENÇÃO"));
            QCOMPARE(messages.shown()[0].icon, MessageIcon::Information);
            // The message is owned by the picker itself, so it opens over the dialog.
            QCOMPARE(messages.shown()[0].owner, picker());
            part<QPushButton>("btncancelar")->click();
        });
        QVERIFY(!pickSiopsCode({receita, QStringLiteral("T"), QString(), QString()}));
    }
};

// QTEST_MAIN builds the QApplication the dialogs need and runs each private slot as a test; the
// moc include is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(ListaTest)
#include "ListaTest.moc"
