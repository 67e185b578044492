/*
 * Checks the code-list rules behind the relationship window: when an account's code counts as bad
 * against a list, how its grid cells are coloured, and how a list file is loaded from the
 * auxiliary-tables folder. The judging tests build lists in memory with fillCodeList; the file
 * tests work under a ScratchInstallation with scripted messages that record any warning.
 */
#include "relationship/logic/CodeList.h"
#include "relationship/URelacionar.h"

#include "ScratchInstallation.h"
#include "builder/CodeLists.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "core/dataset/DataPacket.h"

#include <QDir>
#include <gtest/gtest.h>

namespace siops {
namespace {

// A code list of the auxiliary-tables module's form, rows given as (CODIGO, CHAVE, TAG); a
// CHAVE of "null" is a row without one.
void fillCodeList(DataSet& list, std::initializer_list<std::array<const char*, 3>> rows)
{
    // The five string fields of a code list; rows are appended in the order given and the index on
    // CODIGO is set afterwards, the same order a loaded list is left in.
    list.setFields({FieldDef::string("TIPO", 30), FieldDef::string("CODIGO", 30), FieldDef::string("DESCRICAO", 255),
                    FieldDef::string("CHAVE", 30), FieldDef::string("TAG", 30)});
    list.createDataSet();
    for (const auto& [codigo, chave, tag] : rows) {
        list.append();
        list.setString("TIPO", "1");
        list.setString("CODIGO", codigo);
        list.setString("DESCRICAO", "DESCRIÇÃO");
        // A null CHAVE differs from an empty one, and the cases below judge each separately.
        list.setValue("CHAVE", std::string_view(chave) == "null" ? Value() : Value(chave));
        list.setString("TAG", tag);
        list.post();
    }
    list.setIndexFieldNames("CODIGO");
}

struct CodeCase {
    const char* what;
    Value contaSiops;
    bool listInstalled;
    bool bad;
};

TEST(CodeCheck, JudgesAnAccountsCodeByTheValidCodeRule)
{
    DataSet list;
    fillCodeList(list, {{"41112020000", "#", "R01"},
                             {"41112043100", "", "R02"},
                             {"41922990000", "N", "R09"},
                             {"41721010200", "X#", "R05"},
                             {"41722010100", "#ICMS", "R07"},
                             {"4111204", "null", "R10"},
                             {"41112040", "#", "R11"},
                             {"41100000000", "", ""}});
    // Traced from the cases: a code is good only when the list holds that exact code with a CHAVE
    // beginning with #, so 41722010100 with #ICMS passes while 4111202, a prefix of 41112020000,
    // does not. With no list installed every non-empty code passes, even one with a quote, and a
    // null or empty code is bad either way.
    const CodeCase cases[] = {
        {"a listed code whose CHAVE is #", Value("41112020000"), true, false},
        {"CHAVE that only begins with #", Value("41722010100"), true, false},
        {"CHAVE empty", Value("41112043100"), true, true},
        {"CHAVE N", Value("41922990000"), true, true},
        {"CHAVE not beginning with #", Value("41721010200"), true, true},
        {"no CHAVE at all", Value("4111204"), true, true},
        {"a prefix of a listed code", Value("4111202"), true, true},
        {"a listed code's prefix of a valid one", Value("411120"), true, true},
        {"a code the list does not hold", Value("49999999999"), true, true},
        {"a title row", Value("41100000000"), true, true},
        {"no code, list installed", Value(), true, true},
        {"empty code, list installed", Value(""), true, true},
        {"any code, list absent", Value("12345"), false, false},
        {"a code with a quote, list absent", Value("4'1"), false, false},
        {"a code with a quote, list installed", Value("4'1"), true, true},
        {"no code, list absent", Value(), false, true},
        {"empty code, list absent", Value(""), false, true},
    };
    for (const CodeCase& c : cases)
        EXPECT_EQ(isBadCode(c.contaSiops, c.listInstalled, list), c.bad) << c.what;
}

TEST(CodeCheck, AClosedListHoldsNoValidCode)
{
    DataSet closed;
    // A DataSet never created holds no rows, so even a listed code is not valid, and it is judged
    // bad when the list counts as installed.
    EXPECT_FALSE(isValidCode(closed, "41112020000"));
    EXPECT_TRUE(isBadCode(Value("41112020000"), true, closed));
}

struct ColourCase {
    const char* what;
    int recNo;
    int column;
    bool current;
    bool badCode;
    QColor background;
    bool bold;
};

TEST(CellColours, ZebraRowsRedBadCodesAndTheCurrentRowInOrange)
{
    // Odd record numbers take the darker zebra colour and even ones the lighter; row is recNo
    // minus one, as the grid gives it.
    const QColor odd(0xDF, 0xDF, 0xCE), even(0xF9, 0xF9, 0xF7), red(0xFF, 0x80, 0x80), orange(0xFF, 0xB1, 0x64);
    // Only the code column (0) turns red for a bad code, and it keeps its red or zebra even on the
    // current row, which is bold; every other cell of the current row goes orange. For example
    // record 2, column 0, current: the even colour, bold.
    const ColourCase cases[] = {
        {"first row, code cell", 1, 0, false, false, odd, false},
        {"second row, code cell", 2, 0, false, false, even, false},
        {"third row, description", 3, 3, false, false, odd, false},
        {"bad code in the code cell", 2, 0, false, true, red, false},
        {"current row keeps the code cell's zebra", 2, 0, true, false, even, true},
        {"current row keeps the bad code's red", 1, 0, true, true, red, true},
        {"current row's other cells", 1, 2, true, false, orange, true},
    };
    for (const ColourCase& c : cases) {
        GridCell cell;
        cell.row = c.recNo - 1;
        cell.recNo = c.recNo;
        cell.column = c.column;
        cell.selected = c.current;
        const GridCellColors colors = relacionarCellColors(cell, c.badCode);
        EXPECT_EQ(colors.background, c.background) << c.what;
        EXPECT_EQ(colors.bold, c.bold) << c.what;
        // The text stays black in every case.
        EXPECT_EQ(colors.text, QColor(Qt::black)) << c.what;
    }
    GridCell focusedOnly;
    focusedOnly.recNo = 1;
    focusedOnly.column = 1;
    focusedOnly.focused = true;
    // A cell that is only focused, not selected, is painted orange as well.
    EXPECT_EQ(relacionarCellColors(focusedOnly, false).background, orange);
}

class CodeListFile : public ::testing::Test {
protected:
    // With an empty name codeListPath yields the auxiliary-tables folder itself.
    QString tabdef() const { return codeListPath(QString()); }

    testing::ScratchInstallation installation;
    ScopedScriptedMessages messages;
};

TEST_F(CodeListFile, LoadsTheListOfTheAuxiliaryTablesFolderOrderedByCode)
{
    // writeCodeLists puts the sample lists in that folder; once loaded, the list stands on its
    // lowest code.
    fixture::writeCodeLists(tabdef());
    DataSet list;
    ASSERT_TRUE(loadCodeListOrWarn(list, codeListPath(kListaReceita)));
    EXPECT_EQ(list.indexFieldNames(), "CODIGO");
    EXPECT_EQ(list.asString("CODIGO"), "41000000000");
    EXPECT_TRUE(isValidCode(list, "41721330000"));
    EXPECT_FALSE(isValidCode(list, "41922990000")); // CHAVE "N"
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(CodeListFile, AMissingListTellsThatTheAuxiliaryTablesAreOutOfDate)
{
    DataSet list;
    fillCodeList(list, {{"41112020000", "#", "R01"}});
    // A list file that is not there gives false and keeps the list loaded before; the one warning
    // is a plain message.
    EXPECT_FALSE(loadCodeListOrWarn(list, codeListPath(kListaDespesa)));
    EXPECT_TRUE(list.isActive()); // the list loaded before stays
    ASSERT_EQ(messages.shown().size(), 1U);
    EXPECT_EQ(messages.shown().front().text,
              QStringLiteral("Tabdef está desatualizado! Atualize o Modulo \"Definição das Tabelas\"!\r"
                             "O seguinte erro ocorreu: Arquivo XML não Encontrado"));
    EXPECT_EQ(messages.shown().front().style, MessageStyle::Plain);
}

TEST_F(CodeListFile, AFileWithoutTheListsFieldsIsRefused)
{
    QDir().mkpath(tabdef());
    DataSet other;
    other.setFields({FieldDef::string("CODIGO", 30), FieldDef::string("DESCRICAO", 255)});
    other.createDataSet();
    saveToFile(other, codeListPath(kListaReceita));
    DataSet list;
    // A file lacking TIPO, CHAVE and TAG throws instead of warning, and the target list is left
    // closed.
    EXPECT_THROW(loadCodeList(list, codeListPath(kListaReceita)), Error);
    EXPECT_FALSE(list.isActive());
}

} // namespace
} // namespace siops
