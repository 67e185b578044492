#include "core/db/Provider.h"

#include "ScratchDatabase.h"
#include "core/db/SqlDataSet.h"

#include <gtest/gtest.h>

namespace siops {
namespace {

using testing::ScratchDatabase;

// A deduction-like table: a two-field key, and a code that must begin with 49 when set.
const QStringList deductionsTable{
    QStringLiteral("CREATE TABLE DEDUCOES (FICHA INTEGER NOT NULL, CODRE_REF VARCHAR(25) NOT NULL, "
                   "CONTA_SIOPS VARCHAR(25) CHECK (CONTA_SIOPS STARTING WITH '49'), NOME VARCHAR(20), "
                   "PRIMARY KEY (FICHA, CODRE_REF))"),
    QStringLiteral("INSERT INTO DEDUCOES VALUES (1, '9510', NULL, 'um')"),
    QStringLiteral("INSERT INTO DEDUCOES VALUES (1, '9511', NULL, 'dois')"),
    QStringLiteral("INSERT INTO DEDUCOES VALUES (2, '9510', NULL, 'tres')"),
};

class ProviderOnDeductions : public ::testing::Test {
protected:
    ProviderOnDeductions()
    {
        connection.params() = database.params();
        page.open();
    }

    void relate(int ficha, const char* codreRef, const char* code)
    {
        ASSERT_TRUE(page.locate("FICHA;CODRE_REF", {Value(ficha), Value(codreRef)}));
        page.edit();
        page.setString("CONTA_SIOPS", code);
        page.post();
    }

    std::vector<std::string> storedCodes()
    {
        Connection reader;
        reader.params() = database.params();
        std::vector<std::string> codes;
        for (const auto& row : reader.select(QStringLiteral("SELECT CONTA_SIOPS FROM DEDUCOES ORDER BY FICHA, CODRE_REF")).rows)
            codes.push_back(row[0].isNull() ? "NULL" : row[0].string());
        return codes;
    }

    ScratchDatabase database{deductionsTable};
    Connection connection;
    SqlDataSet page{connection, QStringLiteral("SELECT CONTA_SIOPS, FICHA, CODRE_REF, NOME FROM DEDUCOES")};
    Provider provider{connection, QStringLiteral("DEDUCOES"), {"FICHA", "CODRE_REF"}};
};

TEST_F(ProviderOnDeductions, WritesOnlyTheChangedColumnsOfEachRowByItsKeys)
{
    relate(1, "9511", "4911");
    relate(2, "9510", "4920");
    // Someone else renames a row after it was read: the save leaves that column alone.
    connection.execute(QStringLiteral("UPDATE DEDUCOES SET NOME = 'outro' WHERE FICHA = 2"));

    connection.startTransaction();
    EXPECT_EQ(provider.applyUpdates(page), 0);
    connection.commit();
    page.mergeChangeLog();

    EXPECT_EQ(storedCodes(), (std::vector<std::string>{"NULL", "4911", "4920"}));
    EXPECT_EQ(connection.select(QStringLiteral("SELECT NOME FROM DEDUCOES WHERE FICHA = 2")).rows.at(0).at(0),
              Value("outro"));
    EXPECT_EQ(page.changeCount(), 0);
}

TEST_F(ProviderOnDeductions, EveryRowIsTriedAndARollbackKeepsEveryChangePending)
{
    relate(1, "9510", "4910");
    relate(1, "9511", "3310"); // refused by the table's check
    relate(2, "9510", "4920");
    connection.execute(QStringLiteral("DELETE FROM DEDUCOES WHERE FICHA = 2")); // found no more

    connection.startTransaction();
    EXPECT_EQ(provider.applyUpdates(page), 2);
    connection.rollback();

    EXPECT_EQ(storedCodes(), (std::vector<std::string>{"NULL", "NULL"}));
    EXPECT_EQ(page.changeCount(), 3);
    EXPECT_EQ(page.pendingUpdates().size(), 3u);
}

// The pages only relate accounts that exist: a row added to one is not the provider's to insert.
TEST_F(ProviderOnDeductions, ANewRowIsRefused)
{
    page.append();
    page.setInteger("FICHA", 3);
    page.setString("CODRE_REF", "9512");
    page.post();
    connection.startTransaction();
    try {
        provider.applyUpdates(page);
        ADD_FAILURE() << "the new row was taken";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Somente linhas alteradas podem ser gravadas em DEDUCOES"));
    }
    connection.rollback();
    EXPECT_EQ(storedCodes(), (std::vector<std::string>{"NULL", "NULL", "NULL"}));
}

// The connection is lost in the middle of a save: the save ends with that error instead of
// counting refused rows, nothing of it stays in the database, every change is still pending,
// and the next save connects afresh.
TEST_F(ProviderOnDeductions, ALostConnectionEndsTheSaveAndRollsItBack)
{
    relate(1, "9510", "4910");
    relate(2, "9510", "4920");
    connection.startTransaction();
    connection.execute(QStringLiteral("UPDATE DEDUCOES SET CONTA_SIOPS = '4999' WHERE FICHA = 1"));
    testing::cutAttachment(connection);

    EXPECT_THROW(provider.applyUpdates(page), ConnectionLost);
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_EQ(storedCodes(), (std::vector<std::string>{"NULL", "NULL", "NULL"}));
    EXPECT_EQ(page.changeCount(), 2);

    connection.startTransaction();
    EXPECT_EQ(provider.applyUpdates(page), 0);
    connection.commit();
    EXPECT_EQ(storedCodes(), (std::vector<std::string>{"4910", "NULL", "4920"}));
}

} // namespace
} // namespace siops
