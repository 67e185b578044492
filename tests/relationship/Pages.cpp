/*
 * Builds small pages and code lists in memory for the relationship tests and reads the SIOPS codes
 * back out of them. Every fill closes the dataset, sets its fields and index, opens it and loads
 * rows between beginLoad and endLoad rather than through append and post. That lets the tests
 * count only the changes an import makes. siopsOf finds one row by its code, and optionally its
 * FICHA, and leaves the current row where it was; siopsCodes lists every row in page order. Tabdef
 * writes the sample code lists into a temporary folder when it is constructed.
 */
#include "Pages.h"

#include "builder/CodeLists.h"

namespace siops::testing {

namespace {

Value siopsValue(const std::optional<std::string>& siops)
{
    return siops ? Value(*siops) : Value();
}

// Each row's values follow the field order: CONTA_SIOPS, then FICHA when withFicha is set, then
// the code, then a name made from "CONTA " and the code. The index is set before opening, so a
// revenue page comes out sorted by CODRE whatever order the accounts were given in.
void load(DataSet& page, std::vector<FieldDef> fields, const std::vector<Account>& accounts, bool withFicha,
          const char* index)
{
    page.close();
    page.setFields(std::move(fields));
    page.setIndexFieldNames(index);
    page.open();
    page.beginLoad();
    int number = 0;
    for (const Account& account : accounts) {
        ++number;
        std::vector<Value> row{siopsValue(account.siops)};
        if (withFicha)
            row.push_back(Value(account.ficha != 0 ? account.ficha : number));
        row.push_back(Value(account.code));
        row.push_back(Value("CONTA " + account.code));
        page.appendLoaded(std::move(row));
    }
    page.endLoad();
}

} // namespace

void fillRevenuePage(DataSet& page, const std::vector<Account>& accounts)
{
    load(page, {FieldDef::string("CONTA_SIOPS", 25), FieldDef::integer("FICHA"), FieldDef::string("CODRE", 25),
                FieldDef::string("NOMRE", 60)},
         accounts, true, "CODRE");
}

void fillExpensePage(DataSet& page, const std::vector<Account>& accounts)
{
    // An empty index keeps the rows in the order the accounts were given.
    load(page, {FieldDef::string("CONTA_SIOPS", 25), FieldDef::string("CATEC", 12), FieldDef::string("NOME", 60)},
         accounts, false, "");
}

void fillDeductionPage(DataSet& page, const std::vector<Account>& accounts)
{
    load(page, {FieldDef::string("CONTA_SIOPS", 25), FieldDef::integer("FICHA"), FieldDef::string("CODRE_REF", 25),
                FieldDef::string("NOMRE", 60)},
         accounts, true, "CODRE_REF");
}

// Returns the first matching row in page order. A FICHA of 0 matches any row, and "<missing>"
// means no row has that code.
std::string siopsOf(DataSet& page, const std::string& codeField, const std::string& code, int ficha)
{
    // The bookmark is restored afterwards, so the caller's current row is the same after the
    // search.
    const Bookmark mark = page.bookmark();
    std::string found = "<missing>";
    for (int row = 0; row < page.recordCount(); ++row) {
        if (page.valueAt(row, page.fieldIndex(codeField)).toString() != code)
            continue;
        if (ficha != 0 && page.valueAt(row, page.fieldIndex("FICHA")).toInteger() != ficha)
            continue;
        const Value& siops = page.valueAt(row, page.fieldIndex("CONTA_SIOPS"));
        found = siops.isNull() ? "<null>" : siops.toString();
        break;
    }
    page.gotoBookmark(mark);
    return found;
}

std::vector<std::string> siopsCodes(DataSet& page)
{
    std::vector<std::string> codes;
    for (int row = 0; row < page.recordCount(); ++row) {
        const Value& siops = page.valueAt(row, page.fieldIndex("CONTA_SIOPS"));
        codes.push_back(siops.isNull() ? "<null>" : siops.toString());
    }
    return codes;
}

std::vector<Account> accountsWithQuotesAndWildcards()
{
    // 11'25 and 11%9 begin with 11'2 and 11%, so they share those codes. 1132 and 1109 would be
    // reached only if "_" and "%" acted as wildcards, and so they stay null.
    return {{"11'2", std::nullopt}, {"11'25", std::nullopt}, {"11_2", std::nullopt}, {"1132", std::nullopt},
            {"11%", std::nullopt},  {"11%9", std::nullopt},  {"1109", std::nullopt}};
}

std::vector<std::string> codesMatchedAsCharacters()
{
    // Byte order: 11%, 11%9, 11'2, 11'25, 1109, 1132, 11_2.
    return {"4C", "4C", "4A", "4A", "<null>", "<null>", "4B"};
}

Tabdef::Tabdef() : folder(dir.path() + QStringLiteral("/TABDEF/"))
{
    // folder is built from dir, which is declared before it, so the temporary folder exists before
    // the lists are written into it.
    fixture::writeCodeLists(folder);
}

void fillCodeList(DataSet& list, const std::vector<CodeRow>& rows)
{
    list.close();
    list.setFields({FieldDef::string("TIPO", 30), FieldDef::string("CODIGO", 30), FieldDef::string("DESCRICAO", 255),
                    FieldDef::string("CHAVE", 30), FieldDef::string("TAG", 30)});
    list.setIndexFieldNames("CODIGO");
    list.open();
    list.beginLoad();
    for (const CodeRow& row : rows)
        list.appendLoaded({Value("1"), Value(row.codigo), Value("CODIGO " + row.codigo),
                           row.chave ? Value(*row.chave) : Value(), Value(row.tag)});
    list.endLoad();
}

} // namespace siops::testing
