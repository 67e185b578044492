/*
 * Tests the round trip between a DataSet and its XML data-packet text. This covers writeDataPacket
 * and readDataPacket in memory, saveToFile and loadFromFile on disk, and formatPacketFloat for
 * numbers. Most tests build a dataset with small helpers, write it, read the text into a fresh
 * DataSet, and compare visible rows, row states, the change log and the rewritten packet byte for
 * byte. The reader is fed packets in other layouts, encodings and malformed forms: each must
 * either give the same rows or throw Error and leave the dataset inactive. File tests also cover
 * multi-megabyte files, files cut short during a load, failed saves and special targets.
 */
#include "core/dataset/DataPacket.h"

#include "core/base/Error.h"
#include "../TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>

using namespace siops;

namespace {

// Every byte a written packet holds before its first FIELD element, including the two spaces after
// the declaration. Tests append their own field list and the rest of the packet to it.
const std::string header = "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";

// Gives the two-column layout most tests use. setFields only declares the fields; createDataSet
// follows it, before any append.
void defineCodeAndValue(DataSet& ds)
{
    ds.setFields({FieldDef::string("CODIGO", 30), FieldDef::float64("VALOR1")});
    ds.createDataSet();
}

// Adds one row through append, set and post, which logs one change. An empty Value leaves VALOR1
// null, and the writer then leaves the attribute out of the ROW element.
void appendRow(DataSet& ds, const char* code, Value value)
{
    ds.append();
    ds.setString("CODIGO", code);
    ds.setValue("VALOR1", value);
    ds.post();
}

// Every field value of every visible row, for comparing datasets read from different forms.
std::vector<std::vector<Value>> visibleRows(DataSet& ds)
{
    std::vector<std::vector<Value>> rows;
    // Reads by index through valueAt instead of moving the cursor. Only the rows recordCount
    // counts are compared, not older stored versions; in the three-versions test, four stored rows
    // give two.
    for (int r = 0; r < ds.recordCount(); ++r) {
        rows.emplace_back();
        for (int f = 0; f < ds.fieldCount(); ++f)
            rows.back().push_back(ds.valueAt(r, f));
    }
    return rows;
}

// Gives the raw file bytes for comparison with writeDataPacket output. If the open fails,
// EXPECT_TRUE records it and the empty result makes the caller's comparison fail too.
std::string fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

} // namespace

// A double and the exact text formatPacketFloat must give for it.
struct FloatCase {
    double value;
    const char* text;
};

class PacketFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(PacketFloatTest, WritesSixteenSignificantDigits)
{
    EXPECT_EQ(formatPacketFloat(GetParam().value), GetParam().text);
}

// Numbers get up to sixteen significant digits with trailing zeros dropped. They switch to
// exponent form from 1e-05 down and from 1e+16 up, while 0.0001 and 1e15 stay plain. For example,
// 98765.43 has no exact binary form and comes out as 98765.42999999999, 0.1 + 0.2 rounds to 0.3 at
// sixteen digits, 9999999999999999.0 rounds up to 1e+16, and negative zero is written as 0.
INSTANTIATE_TEST_SUITE_P(Examples, PacketFloatTest,
                         ::testing::Values(FloatCase{1500.5, "1500.5"}, FloatCase{100, "100"}, FloatCase{0.1, "0.1"},
                                           FloatCase{0.0001, "0.0001"}, FloatCase{0.00001, "1e-05"},
                                           FloatCase{1e16, "1e+16"}, FloatCase{-2.25, "-2.25"},
                                           FloatCase{1234.56, "1234.56"}, FloatCase{98765.43, "98765.42999999999"},
                                           FloatCase{0.1 + 0.2, "0.3"},
                                           FloatCase{1152921504606846976.0, "1.152921504606847e+18"}, FloatCase{0, "0"},
                                           FloatCase{-0.0, "0"}, FloatCase{1e15, "1000000000000000"},
                                           FloatCase{999999999999999.9, "999999999999999.9"},
                                           FloatCase{9999999999999999.0, "1e+16"}, FloatCase{0.000015, "1.5e-05"},
                                           FloatCase{-1e-300, "-1e-300"}, FloatCase{1e100, "1e+100"},
                                           FloatCase{0.00012345, "0.00012345"}));

// Each CHANGE_LOG triple names a stored row, the earlier stored version it follows (0 if none) and
// a change code. Two appends give 1 0 4 and 2 0 4. Editing 4111 keeps its first version and stores
// a third row, logged as 3 1 8. The first version's RowState goes from 4 to 5, the new one gets
// 12, and the null VALOR1 of 4112 gives no attribute.
TEST(DataPacketWriter, TwoAppendedRowsThenOneChangedAreWrittenWithTheirHistory)
{
    DataSet ds;
    defineCodeAndValue(ds);
    appendRow(ds, "4111", 1500.5);
    appendRow(ds, "4112", Value());
    const std::string fields = "<FIELD attrname=\"CODIGO\" fieldtype=\"string\" WIDTH=\"30\"/><FIELD "
                               "attrname=\"VALOR1\" fieldtype=\"r8\"/></FIELDS>";
    EXPECT_EQ(writeDataPacket(ds), header + fields
                                       + "<PARAMS CHANGE_LOG=\"1 0 4 2 0 4\"/></METADATA><ROWDATA><ROW RowState=\"4\" "
                                         "CODIGO=\"4111\" VALOR1=\"1500.5\"/><ROW RowState=\"4\" "
                                         "CODIGO=\"4112\"/></ROWDATA></DATAPACKET>");

    // locate puts the cursor on the row, so the edit and post apply to it.
    ASSERT_TRUE(ds.locate("CODIGO", Value("4111")));
    ds.edit();
    ds.setFloat("VALOR1", 1600);
    ds.post();
    EXPECT_EQ(writeDataPacket(ds),
              header + fields
                  + "<PARAMS CHANGE_LOG=\"1 0 4 2 0 4 3 1 8\"/></METADATA><ROWDATA><ROW RowState=\"5\" CODIGO=\"4111\" "
                    "VALOR1=\"1500.5\"/><ROW RowState=\"4\" CODIGO=\"4112\"/><ROW RowState=\"12\" CODIGO=\"4111\" "
                    "VALOR1=\"1600\"/></ROWDATA></DATAPACKET>");
}

// With no rows and no changes, PARAMS is written self-closed with no CHANGE_LOG and ROWDATA is
// empty. Fields added one at a time appear in the order they were added.
TEST(DataPacketWriter, EmptyRevenueGenerationDatasetGivesTheEmptyPacket)
{
    DataSet ds;
    for (const char* name : {"TIPO", "CODIGO"})
        ds.addField(FieldDef::string(name, 30));
    for (const char* name : {"VALOR1", "VALOR2", "VALOR3"})
        ds.addField(FieldDef::float64(name));
    for (const char* name : {"CHAVE", "TAG"})
        ds.addField(FieldDef::string(name, 30));
    ds.createDataSet();
    EXPECT_EQ(writeDataPacket(ds),
              "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD "
              "attrname=\"TIPO\" fieldtype=\"string\" WIDTH=\"30\"/><FIELD attrname=\"CODIGO\" fieldtype=\"string\" "
              "WIDTH=\"30\"/><FIELD attrname=\"VALOR1\" fieldtype=\"r8\"/><FIELD attrname=\"VALOR2\" "
              "fieldtype=\"r8\"/><FIELD attrname=\"VALOR3\" fieldtype=\"r8\"/><FIELD attrname=\"CHAVE\" "
              "fieldtype=\"string\" WIDTH=\"30\"/><FIELD attrname=\"TAG\" fieldtype=\"string\" "
              "WIDTH=\"30\"/></FIELDS><PARAMS/></METADATA><ROWDATA></ROWDATA></DATAPACKET>");
}

// Each edit of 4111 stores one more version. A version that gets replaced gains 1, so stored row 1
// goes from 4 to 5 and row 3 from 12 to 13, and the current version, row 4, keeps 12. The log
// chains row 3 to row 1 and row 4 to row 3. recordCount stays 2 while changeCount counts all four
// entries.
TEST(DataPacketWriter, RowAppendedThenChangedTwiceKeepsThreeVersions)
{
    DataSet ds;
    defineCodeAndValue(ds);
    appendRow(ds, "4111", 1.0);
    appendRow(ds, "4112", 2.0);
    for (double v : {3.0, 4.0}) {
        ASSERT_TRUE(ds.locate("CODIGO", Value("4111")));
        ds.edit();
        ds.setFloat("VALOR1", v);
        ds.post();
    }
    std::vector<int> states;
    for (int r = 1; r <= ds.storedCount(); ++r)
        states.push_back(ds.storedRow(r).state);
    EXPECT_EQ(states, (std::vector<int>{5, 4, 13, 12}));
    EXPECT_EQ(ds.changeLog(), (std::vector<ChangeLogEntry>{{1, 0, 4}, {2, 0, 4}, {3, 1, 8}, {4, 3, 8}}));
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.changeCount(), 4);
}

// A ROW read without RowState logs nothing. After an edit it is written with RowState 1, the new
// version is written with 8, and the log holds only 2 1 8.
TEST(DataPacketWriter, RowReadWithoutStateThenChangedIsWrittenAsOneAndEight)
{
    DataSet ds;
    readDataPacket(ds, header
                           + "<FIELD attrname=\"CODIGO\" fieldtype=\"string\" WIDTH=\"30\"/></FIELDS><PARAMS/>"
                             "</METADATA><ROWDATA><ROW CODIGO=\"41\"/></ROWDATA></DATAPACKET>");
    ds.edit();
    ds.setString("CODIGO", "42");
    ds.post();
    EXPECT_EQ(writeDataPacket(ds),
              header
                  + "<FIELD attrname=\"CODIGO\" fieldtype=\"string\" WIDTH=\"30\"/></FIELDS><PARAMS "
                    "CHANGE_LOG=\"2 1 8\"/></METADATA><ROWDATA><ROW RowState=\"1\" CODIGO=\"41\"/><ROW "
                    "RowState=\"8\" CODIGO=\"42\"/></ROWDATA></DATAPACKET>");
}

// Deleting a freshly appended row adds no stored row. Its single version goes from 4 to 6 (the
// append's 4 plus the 2 of the delete entry), the log gets a second entry for row 1, and nothing
// stays visible.
TEST(DataPacketWriter, DeletedInsertedRowKeepsItsVersionWithBothBits)
{
    DataSet ds;
    defineCodeAndValue(ds);
    appendRow(ds, "1", 1.0);
    ds.deleteRow();
    EXPECT_EQ(ds.storedRow(1).state, 6);
    EXPECT_EQ(ds.changeLog(), (std::vector<ChangeLogEntry>{{1, 0, 4}, {1, 0, 2}}));
    EXPECT_TRUE(ds.isEmpty());
}

// Markup and quote characters are escaped as entities, and CR, LF, tab and backslash as
// three-digit character references. NUL bytes are dropped and the high bytes pass through
// unchanged. B, set to an empty string, is written as B="" and reads back as a string, not null. C
// is never set, so it is left out and reads back as null.
TEST(DataPacketWriter, TextEscapesAndEmptyTextAndNull)
{
    DataSet ds;
    ds.setFields({FieldDef::string("A", 60), FieldDef::string("B", 10), FieldDef::string("C", 10)});
    ds.createDataSet();
    ds.append();
    ds.setString("A", std::string("<a&b>'\"\r\n\t\\z\0\xE7\xE3o", 17));
    ds.setString("B", "");
    ds.post();
    const std::string packet = writeDataPacket(ds);
    EXPECT_NE(
        packet.find("<ROW RowState=\"4\" A=\"&lt;a&amp;b&gt;&apos;&quot;&#013;&#010;&#009;&#092;z\xE7\xE3o\" B=\"\"/>"),
        std::string::npos)
        << packet;

    DataSet back;
    readDataPacket(back, packet);
    EXPECT_EQ(back.asString("A"), "<a&b>'\"\r\n\t\\z\xE7\xE3o");
    EXPECT_TRUE(back.value("B").isString());
    EXPECT_EQ(back.asString("B"), "");
    EXPECT_TRUE(back.isNull("C"));
}

// A name with a space, parentheses or $ cannot be an XML attribute name. attrname replaces each
// such character with an underscore, so VALOR (R$) becomes VALOR__R__. fieldname keeps the real
// name, which the reader restores.
TEST(DataPacketWriter, NamesThatAreNoXmlNamesTravelMangled)
{
    DataSet ds;
    ds.setFields({FieldDef::string("VALOR (R$)", 10)});
    ds.createDataSet();
    ds.append();
    ds.setString("VALOR (R$)", "1");
    ds.post();
    const std::string packet = writeDataPacket(ds);
    EXPECT_NE(
        packet.find("<FIELD fieldname=\"VALOR (R$)\" attrname=\"VALOR__R__\" fieldtype=\"string\" WIDTH=\"10\"/>"),
        std::string::npos);
    EXPECT_NE(packet.find("VALOR__R__=\"1\""), std::string::npos);
    DataSet back;
    readDataPacket(back, packet);
    EXPECT_EQ(back.fields()[0].name, "VALOR (R$)");
    EXPECT_EQ(back.asString("VALOR (R$)"), "1");
}

// The tab and quotes are escaped inside fieldname and turned into underscores in attrname: A, tab,
// B, =, quote, C, quote gives A_B__C_. The ROW attribute therefore stays one token, and writing
// the read-back dataset gives the same bytes.
TEST(DataPacketWriter, NamesWithMarkupOrControlCharactersCannotBreakARow)
{
    DataSet ds;
    ds.setFields({FieldDef::string("A\tB=\"C\"", 10)});
    ds.createDataSet();
    ds.append();
    ds.setValue(0, Value("1"));
    ds.post();
    const std::string packet = writeDataPacket(ds);
    EXPECT_NE(packet.find("<FIELD fieldname=\"A&#009;B=&quot;C&quot;\" attrname=\"A_B__C_\""), std::string::npos);
    DataSet back;
    readDataPacket(back, packet);
    EXPECT_EQ(back.fields()[0].name, "A\tB=\"C\"");
    EXPECT_EQ(back.valueAt(0, 0), Value("1"));
    EXPECT_EQ(writeDataPacket(back), packet);
}

// Integers are typed i4. Dates are typed date and written as eight digits, year, month and day, so
// 2014-02-28 gives 20140228.
TEST(DataPacketWriter, IntegerAndDateFieldsUseTheirPacketTypes)
{
    DataSet ds;
    ds.setFields({FieldDef::integer("FICHA"), FieldDef::date("DIA")});
    ds.createDataSet();
    ds.append();
    ds.setInteger("FICHA", 42);
    ds.setDate("DIA", QDate(2014, 2, 28));
    ds.post();
    const std::string packet = writeDataPacket(ds);
    EXPECT_NE(packet.find("<FIELD attrname=\"FICHA\" fieldtype=\"i4\"/><FIELD attrname=\"DIA\" fieldtype=\"date\"/>"),
              std::string::npos);
    EXPECT_NE(packet.find("FICHA=\"42\" DIA=\"20140228\""), std::string::npos);
    DataSet back;
    readDataPacket(back, packet);
    EXPECT_EQ(back.asInteger("FICHA"), 42);
    EXPECT_EQ(back.asDate("DIA"), QDate(2014, 2, 28));
}

// After mergeChangeLog the packet has no CHANGE_LOG and no RowState. Rows come out in visible
// order: A was stored last but insert placed it before B, so it is written first, and with no
// VALOR1 it has no such attribute.
TEST(DataPacketWriter, MergedDatasetWritesVisibleRowsInDefaultOrderWithoutStates)
{
    DataSet ds;
    defineCodeAndValue(ds);
    appendRow(ds, "B", 1.0);
    appendRow(ds, "C", 2.0);
    ds.first();
    ds.insert(); // before B
    ds.setString("CODIGO", "A");
    ds.post();
    ds.mergeChangeLog();
    EXPECT_EQ(writeDataPacket(ds).substr(writeDataPacket(ds).find("<PARAMS")),
              "<PARAMS/></METADATA><ROWDATA><ROW CODIGO=\"A\"/><ROW CODIGO=\"B\" VALOR1=\"1\"/><ROW CODIGO=\"C\" "
              "VALOR1=\"2\"/></ROWDATA></DATAPACKET>");
}

// Writing, reading and writing again must give the same bytes, so the reader has to rebuild every
// stored version, state and log entry, not just the visible rows. The edited first row and the
// deleted third row give both kinds of history.
TEST(DataPacketReader, SavedHistoryIsRebuiltAndWrittenAgainUnchanged)
{
    DataSet ds;
    defineCodeAndValue(ds);
    appendRow(ds, "4111", 1.0);
    appendRow(ds, "4112", 2.0);
    appendRow(ds, "4113", 3.0);
    ds.first();
    ds.edit();
    ds.setFloat("VALOR1", 10.0);
    ds.post();
    ds.last();
    ds.deleteRow();
    const std::string packet = writeDataPacket(ds);

    DataSet back;
    readDataPacket(back, packet);
    EXPECT_EQ(writeDataPacket(back), packet);
    EXPECT_EQ(back.changeCount(), ds.changeCount());
    EXPECT_EQ(visibleRows(back), visibleRows(ds));
    // The changed row keeps its place before the second row.
    EXPECT_EQ(back.valueAt(0, 0), Value("4111"));
    EXPECT_EQ(back.valueAt(0, 1), Value(10.0));

    // And it goes on logging from there.
    back.last();
    back.edit();
    back.setFloat("VALOR1", 20.0);
    back.post();
    // The packet held four stored rows: three appends and the edit's new version, since the delete
    // added none. The edit of 4112, stored row 2 and now the last visible row, therefore stores
    // row 5 and logs 5 2 8, with state 12 as for any edit.
    EXPECT_EQ(back.changeLog().back(), (ChangeLogEntry{5, 2, 8}));
    EXPECT_EQ(back.storedRow(5).state, 12);
}

// The same code list in the forms other modules write: each must read as the plain ANSI form.
const std::string ansiCodeList =
    "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"CODIGO\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"DESCRICAO\" fieldtype=\"string\" WIDTH=\"255\"/>"
    "<FIELD attrname=\"VALOR\" fieldtype=\"r8\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
    "<ROW CODIGO=\"4111\" DESCRICAO=\"Sa\xFA"
    "de &amp; Educa\xE7\xE3o\" VALOR=\"1.5\"/>"
    "<ROW CODIGO=\"4112\" DESCRICAO=\"A&lt;B&gt;\"/></ROWDATA></DATAPACKET>";

// Each form is compared row by row with ansiCodeList read the same way. The width check shows
// WIDTH is taken whatever the order of a FIELD's attributes.
class CodeListFormsTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CodeListFormsTest, ReadsTheSameContent)
{
    DataSet expected;
    readDataPacket(expected, ansiCodeList);
    DataSet actual;
    readDataPacket(actual, GetParam());
    ASSERT_EQ(actual.fieldCount(), 3);
    EXPECT_EQ(actual.fields()[1].width, 255);
    EXPECT_EQ(visibleRows(actual), visibleRows(expected));
}

// Unknown attributes such as OUTRO and extra are ignored. In the third form VALOR="e5" must read
// as null, matching the second row of ansiCodeList, which has no VALOR. The last form keeps the
// plain form's bytes after the declaration and changes only the declaration.
INSTANTIATE_TEST_SUITE_P(
    Forms, CodeListFormsTest,
    ::testing::Values(
        // Attributes in another order, spaces around "=", unknown attributes, RowState 0 given.
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD WIDTH=\"30\" fieldtype=\"string\" attrname=\"CODIGO\"/>"
        "<FIELD fieldtype=\"string\" attrname=\"DESCRICAO\" WIDTH=\"255\" extra=\"x\"/>"
        "<FIELD fieldtype=\"r8\" attrname=\"VALOR\"/></FIELDS><PARAMS LCID=\"1046\" DEFAULT_ORDER=\"1\"/></METADATA>"
        "<ROWDATA><ROW VALOR = \"1.5\" DESCRICAO=\"Sa\xFA"
        "de &amp; Educa\xE7\xE3o\" CODIGO =\"4111\" OUTRO=\"9\"/>"
        "<ROW RowState=\"0\" DESCRICAO=\"A&lt;B&gt;\" CODIGO=\"4112\"/></ROWDATA></DATAPACKET>",
        // UTF-8 declaration and UTF-8 text, leading whitespace, comments and declarations between elements.
        " \r\n\t<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- lista -->\n<DATAPACKET Version=\"2.0\">\n"
        "<METADATA><?xml version=\"1.0\"?><FIELDS><FIELD attrname=\"CODIGO\" fieldtype=\"string\" WIDTH=\"30\"/>"
        "<FIELD attrname=\"DESCRICAO\" fieldtype=\"string\" WIDTH=\"255\"/><FIELD attrname=\"VALOR\" "
        "fieldtype=\"r8\"/></FIELDS><PARAMS/></METADATA><!-- linhas --><ROWDATA>\n"
        "<ROW CODIGO=\"4111\" DESCRICAO=\"Sa\xC3\xBA"
        "de &amp; Educa\xC3\xA7\xC3\xA3o\" VALOR=\"1.5\"/>\n"
        "<ROW CODIGO=\"4112\" DESCRICAO=\"A&lt;B&gt;\"/></ROWDATA></DATAPACKET>\r\n",
        // UTF-8 signature, character references, a number without a leading digit.
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"CODIGO\" fieldtype=\"string\" WIDTH=\"30\"/>"
        "<FIELD attrname=\"DESCRICAO\" fieldtype=\"string\" WIDTH=\"255\"/>"
        "<FIELD attrname=\"VALOR\" fieldtype=\"r8\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW CODIGO=\"&#52;111\" DESCRICAO=\"Sa&#250;de &#x26; Educa\xC3\xA7&#xE3;o\" VALOR=\"1.5\"/>"
        "<ROW CODIGO=\"4112\" DESCRICAO=\"A&#60;B&gt;\" VALOR=\"e5\"/></ROWDATA></DATAPACKET>",
        // A declaration that says UTF-8 over text that is not: the bytes are the code page's.
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + ansiCodeList.substr(ansiCodeList.find("<DATAPACKET"))));

// Unknown entities, references with no digits and &amp without its semicolon stay as literal text.
// &#8364; comes out as the single byte shown. The raw two-byte sequence, with no encoding
// declared, stays two bytes.
TEST(DataPacketReader, UnknownEntitiesStayAndUndeclaredUtf8StaysBytes)
{
    DataSet ds;
    readDataPacket(ds, header
                           + "<FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"40\"/></FIELDS><PARAMS/></METADATA>"
                             "<ROWDATA><ROW A=\"&nbsp;&#;&#x;&amp \xC3\xA7&#8364;\"/></ROWDATA></DATAPACKET>");
    EXPECT_EQ(ds.asString("A"), "&nbsp;&#;&#x;&amp \xC3\xA7\x80");
}

TEST(DataPacketReader, NumbersWithoutALeadingDigitAreNull)
{
    DataSet ds;
    readDataPacket(ds, header
                           + "<FIELD attrname=\"V\" fieldtype=\"r8\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
                             "<ROW V=\"\"/><ROW V=\"abc\"/><ROW V=\"-.5\"/><ROW V=\"1.5E3\"/><ROW V=\"-2\"/>"
                             "</ROWDATA></DATAPACKET>");
    ASSERT_EQ(ds.recordCount(), 5);
    EXPECT_TRUE(ds.valueAt(0, 0).isNull());
    EXPECT_TRUE(ds.valueAt(1, 0).isNull());
    EXPECT_EQ(ds.valueAt(2, 0), Value(-0.5));
    EXPECT_EQ(ds.valueAt(3, 0), Value(1500.0));
    EXPECT_EQ(ds.valueAt(4, 0), Value(-2.0));
}

// The deepest element sits at the given level. DATAPACKET and ROWDATA are levels 1 and 2 and each
// X adds one, so nested(64) holds 62 X elements.
std::string nested(int depth)
{
    std::string open = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS/><PARAMS/></METADATA><ROWDATA>";
    std::string close = "</ROWDATA></DATAPACKET>";
    for (int i = 2; i < depth; ++i) {
        open += "<X>";
        close = "</X>" + close;
    }
    return open + close;
}

// A case name, used for the test's name and printout, with the packet to refuse.
struct InvalidCase {
    const char* name;
    std::string packet;
};

// Printed as its name: the default byte dump would read the string's unused buffer.
void PrintTo(const InvalidCase& c, std::ostream* os)
{
    *os << c.name;
}

class InvalidPacketTest : public ::testing::TestWithParam<InvalidCase> {};

// ds is active with two fields before the call. A refused packet must leave it inactive, not
// keeping its old layout.
TEST_P(InvalidPacketTest, IsRefusedAndLeavesTheDatasetClosed)
{
    DataSet ds;
    defineCodeAndValue(ds);
    EXPECT_THROW(readDataPacket(ds, GetParam().packet), Error);
    EXPECT_FALSE(ds.isActive());
}

// This fixture is instantiated twice, here and under Markup. BrokenLog has a triple cut to two
// numbers, and LogBeyondRows logs stored row 3 when one row exists. RepeatedField differs only in
// case, so names clash regardless of case. In FieldsMeetOnceWritten, the name A B would be written
// as A_B, the other field's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidPacketTest,
    ::testing::Values(InvalidCase{"NotMarkup", "x<DATAPACKET/>"}, InvalidCase{"Empty", ""},
                      InvalidCase{"Unclosed", "<DATAPACKET><METADATA><FIELDS/></METADATA>"},
                      InvalidCase{"Crossed", "<DATAPACKET><METADATA><FIELDS></METADATA></FIELDS></DATAPACKET>"},
                      InvalidCase{"NoFields", "<DATAPACKET><ROWDATA/></DATAPACKET>"},
                      InvalidCase{"TooDeep", nested(64)},
                      InvalidCase{"RepeatedField", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" "
                                                   "fieldtype=\"r8\"/><FIELD attrname=\"a\" fieldtype=\"r8\"/>"
                                                   "</FIELDS></METADATA></DATAPACKET>"},
                      InvalidCase{"FieldsMeetOnceWritten", "<DATAPACKET><METADATA><FIELDS><FIELD fieldname=\"A B\" "
                                                           "attrname=\"X\" fieldtype=\"r8\"/><FIELD "
                                                           "attrname=\"A_B\" fieldtype=\"r8\"/></FIELDS>"
                                                           "</METADATA></DATAPACKET>"},
                      InvalidCase{"BrokenLog", "<DATAPACKET><METADATA><FIELDS/><PARAMS CHANGE_LOG=\"1 0\"/>"
                                               "</METADATA><ROWDATA/></DATAPACKET>"},
                      InvalidCase{"LogBeyondRows", "<DATAPACKET><METADATA><FIELDS/><PARAMS CHANGE_LOG=\"3 0 4\"/>"
                                                   "</METADATA><ROWDATA><ROW/></ROWDATA></DATAPACKET>"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the XML reader finds wrong reaches the user in Portuguese, with where it was found.
TEST(DataPacketReader, MalformedMarkupIsToldInTheUsersLanguage)
{
    // The whole message text is checked: the common prefix, the problem, and the element where one
    // is named.
    const std::pair<std::string, const char*> cases[] = {
        {"<!-- vazio -->", "Pacote de dados XML inválido: faltam DATAPACKET, METADATA ou FIELDS"},
        {"<DATAPACKET><METADATA></DATAPACKET>",
         "Pacote de dados XML inválido: elementos fechados fora de ordem: </DATAPACKET>"},
        {"<DATAPACKET A=1/>", "Pacote de dados XML inválido: valor sem aspas em <DATAPACKET>"},
    };
    for (const auto& [packet, text] : cases) {
        DataSet ds;
        try {
            readDataPacket(ds, packet);
            ADD_FAILURE() << packet << " was read";
        } catch (const Error& error) {
            EXPECT_EQ(error.text().toStdString(), text) << packet;
        }
    }
}

// Sixty-three levels are accepted while TooDeep's sixty-four is refused, so 63 is the deepest
// nesting the reader takes.
TEST(DataPacketReader, NestingOfSixtyThreeIsAccepted)
{
    DataSet ds;
    EXPECT_NO_THROW(readDataPacket(ds, nested(63)));
    EXPECT_TRUE(ds.isActive());
}

// Each test gets a fresh temporary folder, removed with the fixture, and path() names a file
// inside it.
class DataPacketFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// The saved bytes equal writeDataPacket's output. Loading them back, with an index order set
// beforehand, leaves the cursor on record 1 and keeps the one logged append.
TEST_F(DataPacketFileTest, SavedFileLoadsBackWithItsHistory)
{
    DataSet ds;
    defineCodeAndValue(ds);
    appendRow(ds, "4111", 1.0);
    saveToFile(ds, path("IMPORTAR_RECEITA_SIOPS.XML"));
    EXPECT_EQ(fileBytes(path("IMPORTAR_RECEITA_SIOPS.XML")), writeDataPacket(ds));

    DataSet back;
    back.setIndexFieldNames("CODIGO");
    loadFromFile(back, path("IMPORTAR_RECEITA_SIOPS.XML"));
    EXPECT_EQ(back.recNo(), 1);
    EXPECT_EQ(back.asString("CODIGO"), "4111");
    EXPECT_EQ(back.changeCount(), 1);
}

// The dataset was created before the load, and a file that does not exist must leave it inactive
// as well as report it.
TEST_F(DataPacketFileTest, MissingFileIsReportedAndLeavesTheDatasetClosed)
{
    DataSet ds;
    defineCodeAndValue(ds);
    try {
        loadFromFile(ds, path("SIOPS_RECEITA.XML"));
        FAIL();
    } catch (const Error& error) {
        EXPECT_TRUE(error.text().startsWith(QStringLiteral("Arquivo não encontrado: "))) << error.what();
    }
    EXPECT_FALSE(ds.isActive());
}

// Both a file that is not XML and an empty file are refused with the file's name in the message.
TEST_F(DataPacketFileTest, InvalidOrEmptyFileNamesTheFile)
{
    for (const char* content : {"nada", ""}) {
        QFile file(path("ruim.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        DataSet ds;
        try {
            loadFromFile(ds, path("ruim.xml"));
            ADD_FAILURE() << "'" << content << "' was read";
        } catch (const Error& error) {
            EXPECT_TRUE(error.text().contains(QStringLiteral("ruim.xml"))) << error.what();
        }
        EXPECT_FALSE(ds.isActive());
    }
}

// A packet of several megabytes whose rows differ in length, so that over its thousand pages
// the page edges fall on every kind of place in its tags.
std::string severalMegabytePacket()
{
    // DESCRICAO gets i % 53 dots, so row lengths cycle through 53 values. With 40000 rows the
    // packet passes 4 MiB, which the test asserts before using it.
    DataSet written;
    written.setFields(
        {FieldDef::string("CODIGO", 30), FieldDef::string("DESCRICAO", 255), FieldDef::float64("VALOR1")});
    written.createDataSet();
    for (int i = 0; i < 40000; ++i) {
        written.append();
        written.setString("CODIGO", "4" + std::to_string(1000000 + i));
        written.setString("DESCRICAO", "Receita de Transfer\xEAncias e Servi\xE7os da Sa\xFA"
                                       "de n\xBA "
                                           + std::to_string(i) + std::string(std::size_t(i % 53), '.'));
        written.setFloat("VALOR1", i * 1.25);
        written.post();
    }
    return writeDataPacket(written);
}

// The packet with each row's "/>" replaced by what `rowEnd` gives for row i (its end tag, with
// or without elements inside), and `between` before every row.
std::string rowsRewritten(const std::string& packet, const std::function<std::string(int)>& rowEnd,
                          const std::function<std::string(int)>& between)
{
    // Expects self-closed rows with no "/>" inside a value. Each pass copies from the current
    // row's start up to its "/>" and resumes two bytes past it, until </ROWDATA> is reached.
    const std::size_t rowsAt = packet.find("<ROW ");
    const std::size_t rowsEnd = packet.find("</ROWDATA>");
    std::string out = packet.substr(0, rowsAt);
    int row = 0;
    for (std::size_t at = rowsAt; at < rowsEnd; ++row) {
        const std::size_t close = packet.find("/>", at);
        out += between(row);
        out.append(packet, at, close - at);
        out += rowEnd(row);
        at = close + 2;
    }
    return out + packet.substr(rowsEnd);
}

// Puts nothing between rows.
std::string noText(int)
{
    return {};
}

// Closes a row with an explicit end tag and nothing inside it.
std::string endTag(int)
{
    return "></ROW>";
}

// valid tells whether readDataPacket must accept the bytes. The loader's outcome is then held to
// that same result.
struct PacketForm {
    std::string name;
    std::string bytes;
    bool valid = true;
};

// The forms in which a packet's rows may stand by the reading rules, and two that break them
// at the last row.
std::vector<PacketForm> packetForms(const std::string& packet)
{
    // rowsFirst moves ROWDATA ahead of METADATA and drops the XML declaration. utf8 reads each
    // packet byte as one Latin-1 character and declares UTF-8 before the signature and re-encoding
    // are added. The two invalid forms cut the text at the last </ROW>: one leaves that row,
    // ROWDATA and DATAPACKET unclosed, and the other closes the row under another name.
    const std::size_t rowsAt = packet.find("<ROWDATA>");
    const std::size_t rowsEnd = packet.find("</ROWDATA>") + std::strlen("</ROWDATA>");
    const std::string rowsFirst = "<DATAPACKET Version=\"2.0\">" + packet.substr(rowsAt, rowsEnd - rowsAt)
                                  + packet.substr(packet.find("<METADATA>"), rowsAt - packet.find("<METADATA>"))
                                  + "</DATAPACKET>";
    const QString utf8 = QString::fromLatin1(packet.data(), qsizetype(packet.size()))
                             .replace(QStringLiteral("standalone="), QStringLiteral("encoding=\"UTF-8\" standalone="));
    const std::string withEndTags = rowsRewritten(packet, endTag, noText);
    return {
        {"self-closed rows", packet},
        {"rows with end tags", withEndTags},
        {"an element inside each row",
         rowsRewritten(
             packet, [](int i) { return "><DETALHE n=\"" + std::to_string(i) + "\"><NOTA/></DETALHE></ROW>"; },
             noText)},
        {"comments between rows",
         rowsRewritten(packet, endTag, [](int i) { return "<!-- linha " + std::to_string(i) + " -->"; })},
        {"rows before the fields", rowsFirst},
        {"UTF-8", "\xEF\xBB\xBF" + utf8.toUtf8().toStdString()},
        {"a row never closed", withEndTags.substr(0, withEndTags.rfind("</ROW>")), false},
        {"a row closed by another name", withEndTags.substr(0, withEndTags.rfind("</ROW>")) + "</LINHA></ROWDATA>",
         false},
    };
}

// A file of several megabytes is read whole and gone through once, the memory behind the reader
// given back as it goes: in every form it gives what the same bytes give from memory, the same
// rows or the same error, whether the memory goes back every megabyte or behind every row.
TEST_F(DataPacketFileTest, LargeFilesLoadAsTheirBytesInMemoryInEveryForm)
{
    // Each form is first read from memory to get the expected result, its rows or its error text.
    // The file is then loaded with the give-back step at kGiveBackStep and at 1. A success must
    // give 40000 rows equal to the memory read and write back the original packet. A failure must
    // give the same text followed by the file's name and leave the dataset inactive.
    const std::string packet = severalMegabytePacket();
    ASSERT_GT(packet.size(), std::size_t(4) << 20);
    const QString file = path("grande.xml");
    for (const PacketForm& form : packetForms(packet)) {
        ASSERT_TRUE(writeBytes(file, QByteArray::fromStdString(form.bytes)));
        DataSet fromBytes;
        QString error;
        try {
            readDataPacket(fromBytes, form.bytes);
        } catch (const Error& e) {
            error = e.text();
        }
        EXPECT_EQ(error.isEmpty(), form.valid) << form.name << ": " << error.toStdString();
        for (const std::size_t step : {kGiveBackStep, std::size_t(1)}) {
            SCOPED_TRACE(form.name + ", give-back step " + std::to_string(step));
            DataSet fromFile;
            try {
                loadFromFile(fromFile, file, step);
                EXPECT_TRUE(error.isEmpty());
                EXPECT_EQ(fromFile.recordCount(), 40000);
                EXPECT_EQ(visibleRows(fromFile), visibleRows(fromBytes));
                EXPECT_EQ(writeDataPacket(fromFile), packet);
            } catch (const Error& e) {
                EXPECT_EQ(e.text().toStdString(), QStringLiteral("%1 (arquivo %2)").arg(error, file).toStdString());
                EXPECT_FALSE(fromFile.isActive());
            }
        }
    }
}

// A code list of tens of megabytes as the auxiliary-tables module writes it.
void writeLargeCodeList(const QString& path)
{
    // Four hundred thousand rows make a file of tens of megabytes in the same layout as the plain
    // code list.
    std::string packet = "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                         "<FIELD attrname=\"CODIGO\" fieldtype=\"string\" WIDTH=\"30\"/><FIELD attrname=\"DESCRICAO\" "
                         "fieldtype=\"string\" WIDTH=\"255\"/></FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (int i = 0; i < 400000; ++i)
        packet += "<ROW CODIGO=\"4" + std::to_string(1000000 + i)
                  + "\" DESCRICAO=\"Receita de Transfer\xEAncias e Servi\xE7os da Sa\xFA"
                    "de e outras receitas\"/>";
    packet += "</ROWDATA></DATAPACKET>";
    ASSERT_TRUE(writeBytes(path, QByteArray::fromStdString(packet)));
}

// Cuts the file down to 1000 bytes once a load has begun: at the loader's first read of it, or a
// few milliseconds after it opened the file when it reads it in no other way.
std::thread cutOnceTheLoadHasBegun(const QString& path)
{
    // The watch is in place before the thread starts, so the loader's open is never missed. Any
    // setup failure ends the process with code 2, which the death test counts as a failure.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS) < 0)
        std::_Exit(2);
    return std::thread([watch, name = QFile::encodeName(path)] {
        // Room for one event with the longest name, the size an inotify read needs.
        char events[sizeof(inotify_event) + NAME_MAX + 1];
        const auto nextEvent = [&] { return ::read(watch, events, sizeof events) > 0; };
        pollfd pending{watch, POLLIN, 0};
        // The first blocking read takes the open. The thread then waits up to 5 ms for a second
        // event, a read; it truncates to 1000 bytes after that event or after the timeout, and
        // exits with 2 if any step fails.
        if (!nextEvent() || (::poll(&pending, 1, 5) > 0 && !nextEvent()) || ::truncate(name.constData(), 1000) != 0)
            std::_Exit(2);
    });
}

// Another program cuts the list short while the module loads it, as a copy over it does, or as
// a share whose server goes away leaves it. The load ends with an error that names the file, or
// (when it had already read every byte) with the whole list; the process goes on either way. It
// runs in a process of its own, so that a loader that ends the process (a memory-mapped file
// cut short gives SIGBUS) fails the test instead of ending the run.
TEST_F(DataPacketFileTest, AListCutShortWhileItLoadsEndsTheLoadNotTheModule)
{
    const QString path = this->path("SIOPS_RECEITA.XML");
    writeLargeCodeList(path);
    // Runs in the death-test child and exits 0 only if the load gave all 400000 rows, or threw an
    // Error naming the file with the list inactive; otherwise it exits 1. join waits for the cut,
    // so the child never exits before it.
    const auto loadWhileCut = [&path] {
        std::thread cutter = cutOnceTheLoadHasBegun(path);
        bool held = false;
        DataSet list;
        try {
            loadFromFile(list, path);
            held = list.recordCount() == 400000;
        } catch (const Error& error) {
            held = error.text().contains(path) && !list.isActive();
        }
        cutter.join();
        std::_Exit(held ? 0 : 1);
    };
    EXPECT_EXIT(loadWhileCut(), ::testing::ExitedWithCode(0), "");
}

// The save's folder does not exist, so the file cannot be created and Error is thrown.
TEST_F(DataPacketFileTest, FileThatCannotBeCreatedIsReported)
{
    DataSet ds;
    defineCodeAndValue(ds);
    EXPECT_THROW(saveToFile(ds, path("sem_pasta/arquivo.xml")), Error);
}

// The first save sets the old bytes. The second save carries one more row, so its packet is longer
// than the limit set below allows.
TEST_F(DataPacketFileTest, FailedSaveLeavesTheOldFileWhole)
{
    DataSet ds;
    defineCodeAndValue(ds);
    appendRow(ds, "4111", 1.0);
    const QString target = path("lista.xml");
    saveToFile(ds, target);
    const std::string before = fileBytes(target);
    appendRow(ds, "4112", 2.0);

    // A disk that fills up halfway through the new packet: the process may write no file
    // longer than the old one.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of ending the
    // process. The limit is set to the old file's size.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = before.size();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(saveToFile(ds, target), Error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    // The target must still hold the old bytes, and no other file may be left beside it.
    EXPECT_EQ(fileBytes(target), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("lista.xml")});
}

class DataPacketSpecialTarget : public DataPacketFileTest, public ::testing::WithParamInterface<SpecialTarget> {};

// A packet saved under the name of a pipe or a device, or of a link to one: the save fails with
// the reason that reaches the user, and the special file stays as it was.
TEST_P(DataPacketSpecialTarget, SaveIsRefusedAndTheSpecialFileStays)
{
    // Each special target supplies how to make the file, the refusal text expected, and how to
    // check it is unchanged. A case that cannot be made is skipped.
    const SpecialTarget& target = GetParam();
    const QString file = path("IMPORTAR_RECEITA_SIOPS.XML");
    if (!target.make(file))
        GTEST_SKIP() << "this special file cannot be made here (a device needs the administrator's rights)";
    // The listing is taken after the special file exists, so the save may add no name beside it.
    const QStringList before = namesIn(dir.path());
    DataSet ds;
    defineCodeAndValue(ds);
    appendRow(ds, "4111", 1.0);
    try {
        saveToFile(ds, file);
        ADD_FAILURE() << "saved";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), target.refusal(file));
    }
    EXPECT_TRUE(target.kept(file));
    EXPECT_EQ(namesIn(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Targets, DataPacketSpecialTarget, ::testing::ValuesIn(kSpecialTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// Names that the code page allows but that are no XML names: each must come back from the file
// under its own name, holding its own value.
class WritableFieldNameTest : public ::testing::TestWithParam<std::string> {};

TEST_P(WritableFieldNameTest, ComesBackFromTheFileUnderItsOwnName)
{
    // For each name, writing, reading and writing again must be lossless. The cases include names
    // that start with a digit, dash or point, names with punctuation, high code-page bytes, and
    // rowstate in lower case, which is accepted although RowState is refused.
    const std::string name = GetParam();
    DataSet ds;
    ds.setFields({FieldDef::string(name, 10), FieldDef::string("CODIGO", 10)});
    ds.createDataSet();
    ds.append();
    ds.setValue(0, Value("valor"));
    ds.setString("CODIGO", "4111");
    ds.post();
    const std::string packet = writeDataPacket(ds);

    DataSet back;
    ASSERT_NO_THROW(readDataPacket(back, packet)) << packet;
    EXPECT_EQ(back.fields()[0].name, name);
    EXPECT_EQ(back.valueAt(0, 0), Value("valor"));
    EXPECT_EQ(back.asString("CODIGO"), "4111");
    EXPECT_EQ(writeDataPacket(back), packet);
}

INSTANTIATE_TEST_SUITE_P(Names, WritableFieldNameTest,
                         ::testing::Values("A\\B", "A;B", "A+B", "1CAMPO", "9", "-A", ".A", "A:B", "[A]", "{A}",
                                           "A|B~C", "A@B`C^D", "A,B", "A\xC7\xC3O", "VALOR (R$)", "rowstate"));

// Each group is refused both by writeDataPacket and by saveToFile, and the save must create no
// file. The groups are an empty name, a name with a NUL byte, RowState itself, and pairs that
// would meet once mangled, as A B written as A_B meets A_B.
TEST(DataPacketWriter, NamesThatCouldNotComeBackAreRefusedBeforeAnythingIsWritten)
{
    const std::vector<std::vector<std::string>> refused = {
        {""}, {std::string("A\0B", 3)}, {"RowState"}, {"A B", "A_B"}, {"X*", "X?"}};
    for (const std::vector<std::string>& names : refused) {
        DataSet ds;
        std::vector<FieldDef> fields;
        for (const std::string& name : names)
            fields.push_back(FieldDef::string(name, 10));
        ds.setFields(fields);
        ds.createDataSet();
        EXPECT_THROW(writeDataPacket(ds), Error) << names[0];
        QTemporaryDir dir;
        EXPECT_THROW(saveToFile(ds, dir.filePath(QStringLiteral("lista.xml"))), Error);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
}

TEST(DataPacketReader, RowsStandingBeforeTheFieldsAreReadToo)
{
    DataSet ds;
    // ROWDATA comes before METADATA. Attributes still land by name, B before A in the first row,
    // and RowState 4 with the later CHANGE_LOG 1 0 4 makes that row inserted. The second row,
    // without a state, logs nothing.
    readDataPacket(ds, "<DATAPACKET><ROWDATA><ROW RowState=\"4\" B=\"2\" A=\"x\"/><ROW A=\"y\"/></ROWDATA><METADATA>"
                       "<FIELDS><FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"5\"/><FIELD attrname=\"B\" "
                       "fieldtype=\"r8\"/></FIELDS><PARAMS CHANGE_LOG=\"1 0 4\"/></METADATA></DATAPACKET>");
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.valueAt(0, 0), Value("x"));
    EXPECT_EQ(ds.valueAt(0, 1), Value(2.0));
    EXPECT_EQ(ds.storedRow(1).state, row_state::Inserted);
    EXPECT_EQ(ds.valueAt(1, 0), Value("y"));
    EXPECT_EQ(ds.changeCount(), 1);
}

TEST(DataPacketReader, AttributesOutOfFieldOrderAmongManyFieldsLandInTheirFields)
{
    // Far apart, missing ones between, backwards: each attribute finds its field by name.
    constexpr int count = 300;
    std::string packet = "<DATAPACKET><METADATA><FIELDS>";
    for (int f = 0; f < count; ++f)
        packet += "<FIELD attrname=\"F" + std::to_string(f) + "\" fieldtype=\"r8\"/>";
    packet += "</FIELDS></METADATA><ROWDATA><ROW";
    // Attributes run from F299 down in steps of 7, to F5. The check's (299 - f) % 7 == 0 picks
    // those same fields.
    for (int f = count - 1; f >= 0; f -= 7)
        packet += " F" + std::to_string(f) + "=\"" + std::to_string(f) + "\"";
    packet += "/></ROWDATA></DATAPACKET>";
    DataSet ds;
    readDataPacket(ds, packet);
    for (int f = 0; f < count; ++f) {
        if ((count - 1 - f) % 7 == 0)
            EXPECT_EQ(ds.valueAt(0, f), Value(double(f))) << f;
        else
            EXPECT_TRUE(ds.valueAt(0, f).isNull()) << f;
    }
}

// Markup the reader cannot take: refused, never read past the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Markup, InvalidPacketTest,
    ::testing::Values(InvalidCase{"UnquotedValue", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=A/>"},
                      InvalidCase{"UnendedValue", "<DATAPACKET><METADATA x=\"1></METADATA></DATAPACKET>"},
                      InvalidCase{"AttributeWithoutValue", "<DATAPACKET><METADATA x></METADATA></DATAPACKET>"},
                      InvalidCase{"UnendedComment", "<DATAPACKET><!-- </DATAPACKET>"},
                      InvalidCase{"UnendedDeclaration", "<?xml version=\"1.0\""},
                      InvalidCase{"UnendedTag", "<DATAPACKET><METADATA"},
                      InvalidCase{"NamelessElement", "<DATAPACKET>< /></DATAPACKET>"},
                      InvalidCase{"StrayEndTag", "</DATAPACKET>"},
                      InvalidCase{"HalfOpenEndTag", "<DATAPACKET></DATAPACKET"}),
    [](const auto& info) { return std::string(info.param.name); });
