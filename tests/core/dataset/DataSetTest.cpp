/*
 * Exercises DataSet, an in-memory table with a cursor, on a five-row page loaded through
 * beginLoad, appendLoaded and endLoad. Loaded rows are not changes; edit, insert, append and
 * delete, finished by post or by moving the cursor, go into a change log that pendingUpdates reads
 * until mergeChangeLog clears it. The tests also cover ordering by index field names, text and
 * structured filters, locate, bookmarks, the events sent to observers, and hooks that throw Abort
 * or cancel. Each TEST_F gets a fresh page from SetUp, so every test starts from the default FICHA
 * order 3, 1, 2, 4, 5.
 */
#include "core/dataset/DataSet.h"

#include "core/base/Error.h"

#include <gtest/gtest.h>

#include <random>

using namespace siops;

namespace {

// A relationship page in small: account code, allocation number, SIOPS code.
class PageFixture : public ::testing::Test {
protected:
    // Rebuilt by SetUp for every test; tests that need another shape build a local DataSet
    // instead.
    DataSet ds;

    void SetUp() override
    {
        // CODRE is read-only, so setString on it throws, and FICHA is required, so posting a row
        // without it throws; text fields of width 25 cut longer text.
        ds.setFields({FieldDef::string("CODRE", 25).withReadOnly(), FieldDef::integer("FICHA").withRequired(),
                      FieldDef::string("CONTA_SIOPS", 25)});
        // The fields must be set before createDataSet, and rows added between beginLoad and
        // endLoad are stored as unchanged, so changeCount starts at 0.
        ds.createDataSet();
        ds.beginLoad();
        // The rows mix empty text (FICHA 3 and 5), null (1 and 4) and a code (2), and repeat CODRE
        // 1112 for FICHA 3 and 4 so ties in an index can be checked.
        load("1112", 3, "");
        load("11120400", 1, Value());
        load("1113", 2, "41113");
        load("1112", 4, Value());
        load("2000", 5, "");
        ds.endLoad();
    }

    // Passes the values in field order; conta is moved in so callers can give either "" or
    // Value().
    void load(const char* codre, int ficha, Value conta)
    {
        ds.appendLoaded({Value(codre), Value(ficha), std::move(conta)});
    }

    // The column of visible rows, top to bottom.
    std::vector<std::string> column(const char* field)
    {
        // Reads by visible row from 0 through valueAt, so the result follows the current index and
        // filter.
        std::vector<std::string> values;
        for (int r = 0; r < ds.recordCount(); ++r)
            values.push_back(ds.valueAt(r, ds.fieldIndex(field)).toString());
        return values;
    }

    // One edit and post per call, so each call adds one entry to the change log; with an index
    // set, the row may move to a new place.
    void setConta(const char* code)
    {
        ds.edit();
        ds.setString("CONTA_SIOPS", code);
        ds.post();
    }
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(PageFixture, LoadedRowsAreNotChangesAndTheCursorWalksThem)
{
    // The cursor starts on the first row with bof set, and recNo counts from 1.
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 1);
    Strings walked;
    // When the walk ends, eof is set but recNo stays on the last row, 5, not past it.
    for (ds.first(); !ds.eof(); ds.next())
        walked.push_back(ds.asString("CODRE"));
    EXPECT_EQ(walked, (Strings{"1112", "11120400", "1113", "1112", "2000"}));
    EXPECT_EQ(ds.recNo(), 5);
    ds.prior();
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_FALSE(ds.eof());
    ds.first();
    // prior on the first row does not wrap; it sets bof and leaves recNo at 1.
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 1);
}

TEST_F(PageFixture, NullIsDistinctFromTheEmptyText)
{
    // Row 1 was loaded with "" and is a string; row 2 was loaded with Value() and is null.
    EXPECT_TRUE(ds.value("CONTA_SIOPS").isString());
    ds.next();
    EXPECT_TRUE(ds.isNull("CONTA_SIOPS"));
}

TEST_F(PageFixture, IndexOrdersByTextAndKeepsLoadOrderAmongEquals)
{
    // As text, 11120400 sorts after both 1112 rows and before 1113; the two 1112 rows keep their
    // load order, FICHA 3 before 4.
    ds.setIndexFieldNames("CODRE");
    EXPECT_EQ(column("CODRE"), (Strings{"1112", "1112", "11120400", "1113", "2000"}));
    EXPECT_EQ(column("FICHA"), (Strings{"3", "4", "1", "2", "5"}));
    ds.setIndexFieldNames("CODRE;FICHA");
    EXPECT_EQ(column("FICHA"), (Strings{"3", "4", "1", "2", "5"}));
    // Field names match regardless of case, and nulls sort before empty text: nulls 1 and 4, then
    // empty 3 and 5, then "41113" on FICHA 2.
    ds.setIndexFieldNames("conta_siops;ficha");
    EXPECT_EQ(column("FICHA"), (Strings{"1", "4", "3", "5", "2"}));
    // An empty list goes back to load order.
    ds.setIndexFieldNames("");
    EXPECT_EQ(column("FICHA"), (Strings{"3", "1", "2", "4", "5"}));
    // An unknown field throws, and afterwards indexFieldNames still reads empty.
    EXPECT_THROW(ds.setIndexFieldNames("NAO_EXISTE"), Error);
    EXPECT_EQ(ds.indexFieldNames(), "");
}

TEST_F(PageFixture, ChangingAnIndexedValueMovesTheRowAndTheCursorFollows)
{
    // The order is 1, 4 (null), 3, 5 (empty), 2; giving FICHA 2 an empty code puts it between 3
    // and 5, in its load position among equal keys.
    ds.setIndexFieldNames("CONTA_SIOPS");
    ASSERT_TRUE(ds.locate("FICHA", Value(2)));
    setConta("");
    EXPECT_EQ(column("FICHA"), (Strings{"1", "4", "3", "2", "5"}));
    EXPECT_EQ(ds.asInteger("FICHA"), 2);
    // The cursor moved with the row from position 5 to 4.
    EXPECT_EQ(ds.recNo(), 4);
    ASSERT_TRUE(ds.locate("FICHA", Value(1)));
    // "9" sorts after every other code, so FICHA 1 goes from first to last and recNo follows it to
    // 5.
    setConta("9");
    EXPECT_EQ(ds.asInteger("FICHA"), 1);
    EXPECT_EQ(ds.recNo(), 5);
}

TEST_F(PageFixture, ChangedRowKeepsItsPlaceInTheDefaultOrder)
{
    // With no index, the edited row keeps visible position 2. Stored rows are numbered from 1, so
    // the old version stays as stored row 2, now Superseded, and the new version is stored row 6.
    ds.setRecNo(2);
    setConta("41112");
    EXPECT_EQ(column("FICHA"), (Strings{"3", "1", "2", "4", "5"}));
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.changeCount(), 1);
    EXPECT_EQ(ds.storedRow(2).state, row_state::Superseded);
    EXPECT_EQ(ds.storedRow(6).state, row_state::Modified);
}

TEST_F(PageFixture, InsertGoesBeforeTheCurrentRowAndAppendAtTheEnd)
{
    // insert puts the new row at position 3, ahead of FICHA 2, and the cursor stays at 3; append
    // adds at the end; insert on the first row adds at the top.
    ds.setRecNo(3);
    ds.insert();
    ds.setString("CONTA_SIOPS", "X");
    ds.setInteger("FICHA", 10);
    ds.post();
    EXPECT_EQ(ds.recNo(), 3);
    ds.append();
    ds.setInteger("FICHA", 11);
    ds.post();
    ds.first();
    ds.insert();
    ds.setInteger("FICHA", 12);
    ds.post();
    EXPECT_EQ(column("FICHA"), (Strings{"12", "3", "1", "10", "2", "4", "5", "11"}));
    // Each post adds one entry in order, for the new stored rows 6, 7 and 8.
    EXPECT_EQ(ds.changeLog(), (std::vector<ChangeLogEntry>{{6, 0, 4}, {7, 0, 4}, {8, 0, 4}}));
}

TEST_F(PageFixture, ManyInsertsAtOnePlaceKeepTheirOrder)
{
    ds.setRecNo(2);
    // Each new row goes just before the previous one, so the last, 199, ends at position 2 and the
    // first, 100, ends at 101, just before FICHA 1.
    for (int i = 0; i < 100; ++i) { // more than the label gap can halve
        ds.insert();
        ds.setInteger("FICHA", 100 + i);
        ds.post();
    }
    const Strings order = column("FICHA");
    EXPECT_EQ(order.front(), "3");
    EXPECT_EQ(order[1], "199");
    EXPECT_EQ(order[100], "100");
    EXPECT_EQ(order[101], "1");
}

TEST_F(PageFixture, PostChecksRequiredFieldsAndFieldsCutTextAndRefuseReadOnly)
{
    // FICHA is still empty, so post throws and the row stays open for edits.
    ds.append();
    EXPECT_THROW(ds.post(), Error);
    // 40 characters are cut to the field width of 25.
    ds.setString("CONTA_SIOPS", std::string(40, '4'));
    EXPECT_EQ(ds.asString("CONTA_SIOPS").size(), 25u);
    EXPECT_THROW(ds.setString("CODRE", "1"), Error);
    // Text that is not a number is refused by the integer field, while "7" on the next line is
    // converted.
    EXPECT_THROW(ds.setString("FICHA", "abc"), Error);
    ds.setString("FICHA", "7");
    ds.post();
    EXPECT_EQ(ds.asInteger("FICHA"), 7);
}

TEST_F(PageFixture, MovingPostsAChangedRowAndCancelsAnUntouchedOne)
{
    // An edit left without changes is cancelled when the cursor moves, so nothing is logged.
    ds.first();
    ds.edit();
    ds.next();
    EXPECT_EQ(ds.changeCount(), 0);
    ds.edit();
    ds.setNull("CONTA_SIOPS");
    // An edit that did set a value is posted when the cursor moves, giving one change.
    ds.next();
    EXPECT_EQ(ds.changeCount(), 1);
    // An untouched appended row is dropped when the cursor leaves it, so the count stays 5.
    ds.append();
    ds.first();
    EXPECT_EQ(ds.recordCount(), 5);
}

TEST_F(PageFixture, SettingTheSameValueStillCountsAsAChange)
{
    // Row 2 was already null; the post is still logged, yet pendingUpdates lists nothing, since no
    // value differs from the original.
    ds.setRecNo(2);
    ds.edit();
    ds.setNull("CONTA_SIOPS");
    ds.post();
    EXPECT_EQ(ds.changeCount(), 1);
    EXPECT_TRUE(ds.pendingUpdates().empty());
}

TEST_F(PageFixture, FilterWalkWithEditsVisitsEveryRowOnce)
{
    // Propagation: fill the empty codes of the accounts that begin with 1112.
    ControlsDisabler suspended(ds);
    // Under the CODRE index the filter keeps FICHA 3, 4 and 1 in a row. Setting the code leaves
    // CODRE alone, so no row moves or leaves the filter while the loop walks.
    ds.setIndexFieldNames("CODRE");
    ds.setFilterText("CODRE LIKE '1112%'");
    ds.setFiltered(true);
    int visited = 0;
    for (ds.first(); !ds.eof(); ds.next()) {
        ++visited;
        if (ds.asString("CONTA_SIOPS").empty())
            setConta("41112");
    }
    ds.setFilterText("");
    ds.setFiltered(false);
    EXPECT_EQ(visited, 3);
    // In CODRE order 3, 4, 1, 2, 5 the three walked rows now hold 41112, FICHA 2 keeps 41113 and
    // FICHA 5 keeps its empty text.
    EXPECT_EQ(column("CONTA_SIOPS"), (Strings{"41112", "41112", "41112", "41113", ""}));
    EXPECT_EQ(ds.changeCount(), 3);
    // "4" given as text matches the integer 4; under the CODRE index that row is at position 2.
    ASSERT_TRUE(ds.locate("FICHA;CODRE", {Value("4"), Value("1112")}));
    EXPECT_EQ(ds.recNo(), 2);
}

// A filter expression and the FICHA values it should leave, in default order.
struct PageFilterCase {
    const char* expression;
    Strings fichas;
};

class PageFilterTest : public PageFixture, public ::testing::WithParamInterface<PageFilterCase> {};

TEST_P(PageFilterTest, KeepsTheMatchingRows)
{
    ds.setFilterText(GetParam().expression);
    ds.setFiltered(true);
    EXPECT_EQ(column("FICHA"), GetParam().fichas);
}

// Keywords ignore case; % matches any run of characters and _ exactly one; LIKE without a wildcard
// needs an exact match; Upper applies to the field; text of only spaces filters nothing.
INSTANTIATE_TEST_SUITE_P(
    Expressions, PageFilterTest,
    ::testing::Values(
        PageFilterCase{"CODRE LIKE '1112%'", {"3", "1", "4"}}, PageFilterCase{"codre like '1112%'", {"3", "1", "4"}},
        PageFilterCase{" FICHA = 2 ", {"2"}}, PageFilterCase{"FICHA > 2 AND NOT CODRE = '2000'", {"3", "4"}},
        PageFilterCase{"CONTA_SIOPS IS NULL OR CONTA_SIOPS = ''", {"3", "1", "4", "5"}},
        PageFilterCase{"(FICHA = 1 OR FICHA = 5) AND CODRE <> '2000'", {"1"}},
        PageFilterCase{"Upper(CONTA_SIOPS) like '%11%'", {"2"}}, PageFilterCase{"CODRE LIKE '1112'", {"3", "4"}},
        PageFilterCase{"CODRE LIKE '111_'", {"3", "2", "4"}}, PageFilterCase{"  ", {"3", "1", "2", "4", "5"}}));

TEST_F(PageFixture, FilterWithoutFilteringOnShowsEverything)
{
    // Filter text has no effect until filtering is turned on.
    ds.setFilterText("FICHA = 2");
    EXPECT_EQ(ds.recordCount(), 5);
    ds.setFiltered(true);
    EXPECT_EQ(ds.recordCount(), 1);
}

TEST_F(PageFixture, InvalidFilterTextOrUnknownFieldRaises)
{
    // The trailing 2 is a syntax error, caught by setFilterText. An unknown field is only caught
    // by setFiltered, which throws and leaves filtering off.
    EXPECT_THROW(ds.setFilterText(" EMPRESA = 1 2"), Error);
    ds.setFilterText("EMPRESA = 1");
    EXPECT_THROW(ds.setFiltered(true), Error);
    EXPECT_FALSE(ds.isFiltered());
    EXPECT_EQ(ds.recordCount(), 5);
}

TEST_F(PageFixture, StructuredFilterTakesTheUsersTextAsPlainCharacters)
{
    // FICHA 3, the first row, gets a code with a quote and a percent sign; startsWith matches both
    // as plain characters.
    ds.first();
    setConta("4'1%");
    ds.setFilter(Filter::startsWith("CONTA_SIOPS", "4'1%"));
    ds.setFiltered(true);
    EXPECT_EQ(column("FICHA"), (Strings{"3"}));
    // Changing the filter while filtering is on applies at once.
    ds.setFilter(Filter::startsWith("CONTA_SIOPS", "4'"));
    EXPECT_EQ(column("FICHA"), (Strings{"3"}));
    // Filters combine with ||; field names ignore case, and "4" as text matches the integer 4.
    ds.setFilter(Filter::equals("ficha", Value("4")) || Filter::equals("FICHA", 5));
    EXPECT_EQ(column("FICHA"), (Strings{"4", "5"}));
}

TEST_F(PageFixture, LocateExactPartialAndOnSeveralFields)
{
    EXPECT_TRUE(ds.locate("CODRE", Value("1113")));
    EXPECT_EQ(ds.recNo(), 3);
    // "111" is not an exact match for any code; when locate fails, the cursor stays at 3.
    EXPECT_FALSE(ds.locate("CODRE", Value("111")));
    EXPECT_EQ(ds.recNo(), 3); // cursor stays
    // Partial matches a prefix: "11120" finds 11120400, which is FICHA 1.
    EXPECT_TRUE(ds.locate("CODRE", Value("11120"), LocateOption::Partial));
    EXPECT_EQ(ds.asInteger("FICHA"), 1);
    // Partial applies to the last field only.
    EXPECT_FALSE(ds.locate("CODRE;CONTA_SIOPS", {Value("111"), Value("4")}, LocateOption::Partial));
    EXPECT_TRUE(ds.locate("CODRE;CONTA_SIOPS", {Value("1113"), Value("4")}, LocateOption::Partial));
    // Value() finds the first null code, on FICHA 1.
    EXPECT_TRUE(ds.locate("CONTA_SIOPS", Value()));
    EXPECT_EQ(ds.asInteger("FICHA"), 1);
    // Text that cannot be an integer gives false rather than an error, and 4.0 matches the integer
    // 4.
    EXPECT_FALSE(ds.locate("FICHA", Value("x")));
    EXPECT_TRUE(ds.locate("CODRE;FICHA", {Value("1112"), Value(4.0)}));
    EXPECT_EQ(ds.recNo(), 4);
}

TEST_F(PageFixture, LocateOnTheIndexFindsWhatAScanFinds)
{
    // Random codes with duplicates: the halving search and the plain scan must agree on every key.
    DataSet big;
    // 2000 rows drawn from 500 codes, so codes repeat. CHAVE is "#" in about two rows of three, so
    // some codes have no "#" row at all.
    big.setFields({FieldDef::string("CODIGO", 30), FieldDef::string("CHAVE", 30), FieldDef::integer("N")});
    big.createDataSet();
    // A fixed seed makes the rows the same on every run.
    std::mt19937 random(7);
    big.beginLoad();
    for (int i = 0; i < 2000; ++i)
        big.appendLoaded({Value(std::to_string(random() % 500)), Value(random() % 3 ? "#" : "N"), Value(i)});
    big.endLoad();
    // The empty index makes locate scan in load order; the other two let it search a sorted order.
    // The expected row is the first match in visible order, so locate must return the first of
    // equal keys, not just any of them.
    for (const char* index : {"", "CODIGO", "CODIGO;CHAVE"}) {
        big.setIndexFieldNames(index);
        // Keys 501 to 519 are never drawn, so the search for a missing key is also covered.
        for (int key = 0; key < 520; key += 3) {
            for (LocateOption option : {LocateOption::None, LocateOption::Partial}) {
                const Value code(std::to_string(key));
                const bool found = big.locate("CODIGO;CHAVE", {code, Value("#")}, option);
                int expected = -1;
                for (int r = 0; r < big.recordCount() && expected < 0; ++r) {
                    const std::string c = big.valueAt(r, 0).string();
                    const bool codeOk = c == code.string();
                    if (codeOk && big.valueAt(r, 1).string() == "#")
                        expected = r;
                }
                ASSERT_EQ(found, expected >= 0) << index << " " << key;
                if (found) {
                    ASSERT_EQ(big.currentRow(), expected) << index << " " << key;
                }
                const bool foundPrefix = big.locate("CODIGO", code, option);
                int expectedPrefix = -1;
                for (int r = 0; r < big.recordCount() && expectedPrefix < 0; ++r) {
                    const std::string& c = big.valueAt(r, 0).string();
                    // With Partial, key "1" also matches "10", "100" and so on, so the first such
                    // row can come before the exact one.
                    if (option == LocateOption::Partial ? c.starts_with(code.string()) : c == code.string())
                        expectedPrefix = r;
                }
                ASSERT_EQ(foundPrefix, expectedPrefix >= 0);
                if (foundPrefix) {
                    ASSERT_EQ(big.currentRow(), expectedPrefix) << index << " " << key;
                }
            }
        }
    }
}

TEST_F(PageFixture, BeforeInsertAbortMakesEditOnAnEmptyPageDoNothing)
{
    DataSet empty;
    empty.setFields({FieldDef::string("CONTA_SIOPS", 25)});
    empty.createDataSet();
    // On an empty page, edit starts an insert, so the hook runs; its Abort reaches the caller,
    // leaving Browse state and no change. append calls the same hook.
    empty.setBeforeInsert([](DataSet&) { throw Abort(); });
    EXPECT_THROW(empty.edit(), Abort);
    EXPECT_EQ(empty.state(), DataSet::State::Browse);
    EXPECT_EQ(empty.changeCount(), 0);
    EXPECT_THROW(empty.append(), Abort);
}

TEST_F(PageFixture, AfterInsertCancelAndBeforeDeleteAbortKeepTheListAsItIs)
{
    // Cancelling inside afterInsert returns to Browse with no row added; an Abort from
    // beforeDelete reaches the caller and the row stays.
    ds.setAfterInsert([](DataSet& d) { d.cancel(); });
    ds.setBeforeDelete([](DataSet&) { throw Abort(); });
    ds.insert();
    EXPECT_EQ(ds.state(), DataSet::State::Browse);
    EXPECT_THROW(ds.deleteRow(), Abort);
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.changeCount(), 0);
}

TEST_F(PageFixture, DeleteMovesToTheNextRow)
{
    ds.setRecNo(2);
    // Deleting FICHA 1 at position 2 moves the cursor to the next row, FICHA 2. Deleting the last
    // row, FICHA 5, leaves the cursor on the new last row, FICHA 4.
    ds.deleteRow();
    EXPECT_EQ(ds.asInteger("FICHA"), 2);
    ds.last();
    ds.deleteRow();
    EXPECT_EQ(ds.asInteger("FICHA"), 4);
    EXPECT_EQ(ds.recordCount(), 3);
    // Each delete is logged against the stored row it removed, 2 and 5.
    EXPECT_EQ(ds.changeLog(), (std::vector<ChangeLogEntry>{{2, 0, 2}, {5, 0, 2}}));
}

TEST_F(PageFixture, BookmarksSurviveOrderFilterAndChanges)
{
    ds.setRecNo(4);
    // The mark is on FICHA 4; the edit that follows makes a new stored version, yet the mark still
    // finds the row.
    const Bookmark mark = ds.bookmark();
    setConta("4");
    ds.setIndexFieldNames("CODRE");
    ds.first();
    ASSERT_TRUE(ds.gotoBookmark(mark));
    EXPECT_EQ(ds.asInteger("FICHA"), 4);
    ds.setFilterText("FICHA = 1");
    ds.setFiltered(true);
    // A row hidden by the filter cannot be reached, but the mark stays valid.
    EXPECT_FALSE(ds.gotoBookmark(mark));
    ds.setFiltered(false);
    EXPECT_TRUE(ds.bookmarkValid(mark));
}

TEST_F(PageFixture, PendingUpdatesCarryOriginalKeysAndChangedFields)
{
    // Two edits of FICHA 2 make one Modify, whose original is the loaded 41113 and whose current
    // value is B; only field 2 is listed as changed.
    ds.setRecNo(3);
    setConta("A");
    setConta("B");
    ds.append();
    ds.setInteger("FICHA", 9);
    ds.post();
    ds.append();
    ds.setInteger("FICHA", 10);
    ds.post();
    ds.deleteRow(); // inserted and deleted: nothing to send
    ds.first();
    // The updates come out as Modify, Insert, Delete, and the deleted row carries its original
    // FICHA 3.
    ds.deleteRow();

    const std::vector<PendingUpdate> updates = ds.pendingUpdates();
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0].kind, PendingUpdate::Kind::Modify);
    EXPECT_EQ(updates[0].originalValues[2], Value("41113"));
    EXPECT_EQ(updates[0].originalValues[1], Value(2));
    EXPECT_EQ(updates[0].currentValues[2], Value("B"));
    EXPECT_EQ(updates[0].changedFields, std::vector<int>{2});
    EXPECT_EQ(updates[1].kind, PendingUpdate::Kind::Insert);
    EXPECT_EQ(updates[1].currentValues[1], Value(9));
    EXPECT_EQ(updates[2].kind, PendingUpdate::Kind::Delete);
    EXPECT_EQ(updates[2].originalValues[1], Value(3));

    // A rolled-back save leaves everything pending; only a merge after a commit clears it.
    EXPECT_EQ(ds.pendingUpdates().size(), 3u);
    const int count = ds.changeCount();
    // Six log entries: edits A and B, inserts 9 and 10, and the deletes of 10 and 3.
    EXPECT_EQ(count, 6);
    // The merge drops old and deleted versions, so stored rows equal visible rows, and the current
    // values become the new originals, as B shows below.
    ds.mergeChangeLog();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_TRUE(ds.pendingUpdates().empty());
    EXPECT_EQ(ds.storedCount(), ds.recordCount());
    EXPECT_EQ(column("FICHA"), (Strings{"1", "2", "4", "5", "9"}));
    ds.setRecNo(2);
    setConta("C");
    ASSERT_EQ(ds.pendingUpdates().size(), 1u);
    EXPECT_EQ(ds.pendingUpdates()[0].originalValues[2], Value("B"));
}

namespace {

// Records each event as text, with rows counted from 0.
struct Recorder : DataSetObserver {
    std::vector<std::string> events;
    void dataSetAboutToReset() override { events.push_back("about-reset"); }
    void dataSetReset() override { events.push_back("reset"); }
    void rowAboutToBeInserted(int row) override { events.push_back("about-insert " + std::to_string(row)); }
    void rowInserted(int row) override { events.push_back("insert " + std::to_string(row)); }
    void rowAboutToBeRemoved(int row) override { events.push_back("about-remove " + std::to_string(row)); }
    void rowRemoved(int row) override { events.push_back("remove " + std::to_string(row)); }
    void rowChanged(int row) override { events.push_back("change " + std::to_string(row)); }
    void currentRowChanged(int row) override { events.push_back("current " + std::to_string(row)); }
};

} // namespace

TEST_F(PageFixture, ObserversFollowChangesAndAreSuspendedDuringAWalk)
{
    Recorder recorder;
    ds.addObserver(&recorder);
    ds.setRecNo(2);
    setConta("1");
    ds.append();
    ds.setInteger("FICHA", 9);
    ds.post();
    ds.deleteRow();
    // setRecNo(2) is current row 1; the appended row is row 5, and after its delete the cursor is
    // on row 4.
    EXPECT_EQ(recorder.events, (Strings{"current 1", "change 1", "about-insert 5", "insert 5", "current 5",
                                        "about-remove 5", "remove 5", "current 4"}));
    recorder.events.clear();
    {
        // While the disabler lives, no per-row events go out; when it ends, one reset pair is
        // sent, then the current row, 4, where the walk stopped.
        ControlsDisabler suspended(ds);
        for (ds.first(); !ds.eof(); ds.next())
            setConta("2");
    }
    EXPECT_EQ(recorder.events, (Strings{"about-reset", "reset", "current 4"}));
    ds.removeObserver(&recorder);
}

TEST_F(PageFixture, InsertBeforeTheCurrentRowAnnouncesTheNewCurrentRow)
{
    Recorder recorder;
    // The new row takes index 1 ahead of the old one, so current 1 is sent again although the
    // number is unchanged.
    ds.setRecNo(2);
    ds.addObserver(&recorder);
    ds.insert();
    ds.setInteger("FICHA", 9);
    ds.post();
    EXPECT_EQ(recorder.events, (Strings{"about-insert 1", "insert 1", "current 1"}));
    ds.removeObserver(&recorder);
}

TEST_F(PageFixture, LoadThatFailedHalfWayIsClosedAndTheNextLoadShowsItsRows)
{
    Recorder recorder;
    ds.addObserver(&recorder);
    ds.beginLoad();
    // beginLoad announces a reset; the row has too few values and throws. close then sends a
    // second about-reset and the reset itself.
    EXPECT_THROW(ds.appendLoaded({Value("1112")}), Error); // as a query dataset meets a bad row
    ds.close();
    EXPECT_EQ(recorder.events, (Strings{"about-reset", "about-reset", "reset"}));
    ds.open();
    ds.beginLoad();
    load("3000", 6, "");
    ds.endLoad();
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(ds.asInteger("FICHA"), 6);
    // After reopening, the single loaded row is current at index 0.
    EXPECT_EQ(recorder.events.back(), "current 0");
    ds.removeObserver(&recorder);
}

TEST_F(PageFixture, ChangingTheFilterGoesToItsFirstRowAndChangingTheIndexKeepsTheRow)
{
    // The picker narrows by code prefix as the user types: "1113", then back to "111".
    ds.setIndexFieldNames("CODRE");
    ds.setFilterText("CODRE LIKE '1113%'");
    ds.setFiltered(true);
    ds.first();
    // Changing the text while filtering is on moves to the first row of the new filter, FICHA 3 in
    // CODRE order.
    ds.setFilterText("CODRE LIKE '111%'");
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(ds.asInteger("FICHA"), 3);
    ds.last();
    // Turning filtering off also moves to the first row.
    ds.setFiltered(false);
    EXPECT_EQ(ds.recNo(), 1);
    // Position 4 in CODRE order is FICHA 2; under the FICHA index the cursor keeps that row, now
    // at position 2.
    ds.setRecNo(4);
    ds.setIndexFieldNames("FICHA");
    EXPECT_EQ(ds.asInteger("FICHA"), 2);
    EXPECT_EQ(ds.recNo(), 2);
}

TEST(DataSetRowsPlacedOneByOne, CursorKeepsItsRowAndAnEditInProgressLandsOnIt)
{
    DataSet ds;
    ds.setFields({FieldDef::string("CODIGO", 10)});
    // The index is set before the dataset exists. Without beginLoad, each appendLoaded places its
    // row in index order at once, and the cursor keeps the row it was on, "2".
    ds.setIndexFieldNames("CODIGO");
    ds.createDataSet();
    ds.appendLoaded({Value("2")});
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(ds.asString("CODIGO"), "2");
    ds.appendLoaded({Value("1")});
    EXPECT_EQ(ds.asString("CODIGO"), "2");
    ds.edit();
    ds.setString("CODIGO", "3");
    // The row loaded during the edit does not disturb it: the post lands on the row that held "2",
    // giving 0, 1, 3, and is logged as stored row 4 over row 1.
    ds.appendLoaded({Value("0")});
    ds.post();
    std::vector<std::string> codes;
    for (ds.first(); !ds.eof(); ds.next())
        codes.push_back(ds.asString("CODIGO"));
    EXPECT_EQ(codes, (Strings{"0", "1", "3"}));
    EXPECT_EQ(ds.changeLog(), (std::vector<ChangeLogEntry>{{4, 1, row_state::Modified}}));
}

TEST_F(PageFixture, ClosedDatasetRefusesCursorWorkAndReopensEmpty)
{
    // A closed dataset shows no rows and throws on cursor moves; open keeps the three fields but
    // starts empty, with null values.
    ds.close();
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_THROW(ds.first(), Error);
    ds.open();
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(ds.fieldCount(), 3);
    EXPECT_TRUE(ds.isNull("CODRE"));
}

TEST(DataSetStorage, ManyRowsKeepTheirValuesWhereTheyStandThroughChangesAndAMerge)
{
    // Enough rows to fill several blocks of the store, with texts kept inside the value and
    // texts kept apart.
    constexpr int rows = 30000;
    // Each description is longer than the code, so rows carry both short and long text.
    const auto description = [](int i) { return "Descri\xE7\xE3o longa da conta n\xFAmero " + std::to_string(i); };
    DataSet ds;
    ds.setFields({FieldDef::string("CODIGO", 20), FieldDef::string("DESCRICAO", 80), FieldDef::float64("VALOR")});
    ds.createDataSet();
    ds.append();
    ds.setString("CODIGO", "0");
    ds.post();
    // The reference to the first value must stay valid while 29999 rows are added; the address
    // check below tests that.
    const Value& first = ds.valueAt(0, 0); // stays where it is while rows are added
    ds.beginLoad();
    for (int i = 1; i < rows; ++i)
        ds.appendLoaded({Value(std::to_string(i)), Value(description(i)), Value(i * 0.5)});
    ds.endLoad();
    EXPECT_EQ(&first, &ds.valueAt(0, 0));
    EXPECT_EQ(first, Value("0"));

    ASSERT_TRUE(ds.locate("CODIGO", Value("12345")));
    ds.edit();
    ds.setString("DESCRICAO", "alterada");
    ds.post();
    ASSERT_TRUE(ds.locate("CODIGO", Value("20000")));
    ds.deleteRow();
    ds.mergeChangeLog();

    // One row was deleted, and the merge dropped the old version of the edited row.
    EXPECT_EQ(ds.storedCount(), rows - 1);
    EXPECT_EQ(ds.changeCount(), 0);
    ASSERT_TRUE(ds.locate("CODIGO", Value("12345")));
    EXPECT_EQ(ds.asString("DESCRICAO"), "alterada");
    EXPECT_FALSE(ds.locate("CODIGO", Value("20000")));
    // Checks both sides of the deleted 20000 and the two ends.
    for (const int i : {1, 9999, 20001, rows - 1}) {
        ASSERT_TRUE(ds.locate("CODIGO", Value(std::to_string(i))));
        EXPECT_EQ(ds.asString("DESCRICAO"), description(i));
        EXPECT_EQ(ds.asFloat("VALOR"), i * 0.5);
        // recNo counts from 1, so one is taken off to index the visible stored record numbers that
        // storedRow reads.
        const int record = ds.visibleRecordsInDefaultOrder()[std::size_t(ds.recNo() - 1)];
        EXPECT_EQ(ds.storedRow(record).values[0], Value(std::to_string(i)));
    }
}
