/*
 * Checks the registry of relationship kinds against one hand-written row per kind. Each row gives
 * every fact the editor, its pages, the picker and the relationship files read from
 * relacionarKind: names, tables, files, grid columns and flags. After comparing them, the test
 * also checks that each kind agrees with itself: its keys, order, code and name fields are fields
 * of its page, and its query text names every page field.
 */
#include "relationship/logic/RelacionarTipo.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace siops {
namespace {

using Names = std::vector<std::string>;

// The facts of a kind as the editor, its pages, the picker and the files rely on them.
struct KindCase {
    RelacionarTipo tipo;
    const char* title;
    Names fields;
    // The index order; empty means no order, as in the expense row, which the consistency check
    // allows.
    const char* order;
    const char* updateTable;
    Names keys;
    const char* codeList;
    const char* codeField;
    const char* nameField;
    std::vector<std::pair<const char*, int>> columns; // caption and width, in the fields' order
    const char* pickerTitle;
    bool propagates;
    // The prefix a picked code must start with; empty where none is required, "49" for deductions.
    const char* requiredPrefix;
    bool automaticAndFiles;
};

// Flattens the kind's FieldDef list to plain names so it compares directly with a row's expected
// fields.
Names fieldNames(const RelacionarKind& kind)
{
    Names names;
    for (const FieldDef& field : kind.fields)
        names.push_back(field.name);
    return names;
}

bool holds(const Names& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(RelacionarKinds, OneTableOfTheFactsOfEachKind)
{
    const KindCase cases[] = {
        {RelacionarTipo::Receita, "Relacionamento dos Códigos SIOPS [RECEITA]",
         {"CONTA_SIOPS", "FICHA", "CODRE", "NOMRE"}, "CODRE", "RECDIS", {"FICHA"}, "SIOPS_RECEITA.XML", "CODRE",
         "NOMRE", {{"Código SIOPS [F2]", 114}, {"FICHA", 41}, {"CÓDIGO", 88}, {"DESCRIÇÃO", 544}},
         "Lista de Códigos da Receita do SIOPS", true, "", true},
        {RelacionarTipo::Deducao, "Relacionamento dos Códigos SIOPS [RECEITA DEDUÇÃO]",
         {"CONTA_SIOPS", "FICHA", "CODRE_REF", "NOMRE"}, "CODRE_REF", "RECORC_DEDUCOES", {"FICHA", "CODRE_REF"},
         "SIOPS_RECEITA.XML", "CODRE_REF", "NOMRE",
         {{"Código SIOPS [F2]", 114}, {"FICHA", 41}, {"CÓDIGO", 88}, {"DESCRIÇÃO", 544}},
         "Lista de Códigos da Receita do SIOPS", false, "49", false},
        {RelacionarTipo::Despesa, "Relacionamento dos Códigos SIOPS [DESPESA]", {"CONTA_SIOPS", "CATEC", "NOME"}, "",
         "TABCATEC", {"CATEC"}, "SIOPS_DESPESA.XML", "CATEC", "NOME",
         {{"Código SIOPS [F2]", 114}, {"CÓDIGO", 110}, {"DESCRIÇÃO", 563}}, "Lista de Códigos da Despesa do SIOPS",
         true, "", true},
    };
    // Stops at once if the registry holds a different number of kinds, so a kind added without a
    // row here fails instead of going unchecked.
    ASSERT_EQ(relacionarKinds().size(), std::size(cases));
    for (const KindCase& c : cases) {
        const RelacionarKind& kind = relacionarKind(c.tipo);
        // Tags every failure below with the kind's title, since all three kinds run through the
        // same checks.
        SCOPED_TRACE(c.title);
        EXPECT_EQ(kind.tipo, c.tipo);
        // Titles and picker titles hold accented letters, so they are read as UTF-8; table and
        // file names are plain ASCII and compared through QLatin1String.
        EXPECT_EQ(kind.title, QString::fromUtf8(c.title));
        EXPECT_EQ(fieldNames(kind), c.fields);
        EXPECT_EQ(kind.indexFieldNames, c.order);
        EXPECT_EQ(kind.updateTable, QLatin1String(c.updateTable));
        EXPECT_EQ(kind.keyFields, c.keys);
        EXPECT_EQ(kind.codeListFile, QLatin1String(c.codeList));
        EXPECT_EQ(kind.codeField, c.codeField);
        EXPECT_EQ(kind.nameField, c.nameField);
        EXPECT_EQ(kind.pickerTitle, QString::fromUtf8(c.pickerTitle));
        EXPECT_EQ(kind.propagates, c.propagates);
        EXPECT_EQ(kind.requiredCodePrefix, c.requiredPrefix);
        EXPECT_EQ(kind.automaticAndFileButtons, c.automaticAndFiles);
        // The grid shows every field of the page once, in the page's order, the code first.
        ASSERT_EQ(kind.columns.size(), c.columns.size());
        // Column i must show field i, which ties the grid's order to the page's field order. For
        // revenue, column 0 is CONTA_SIOPS with caption "Código SIOPS [F2]" and width 114.
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            EXPECT_EQ(kind.columns[i].field, c.fields[i]);
            EXPECT_EQ(kind.columns[i].caption, QString::fromUtf8(c.columns[i].first));
            EXPECT_EQ(kind.columns[i].width, c.columns[i].second);
        }
        // The keys, the order and the code and name fields are fields of the page, and the
        // query selects every field the page holds.
        for (const std::string& key : kind.keyFields)
            EXPECT_TRUE(holds(c.fields, key)) << key;
        EXPECT_TRUE(kind.indexFieldNames.empty() || holds(c.fields, kind.indexFieldNames));
        EXPECT_TRUE(holds(c.fields, kind.codeField));
        EXPECT_TRUE(holds(c.fields, kind.nameField));
        // The query's lines are joined with spaces into one text, so each field name is searched
        // anywhere in the whole query.
        const QString query = kind.commandLines.join(u' ');
        for (const std::string& field : c.fields)
            EXPECT_TRUE(query.contains(QString::fromStdString(field))) << field;
    }
}

} // namespace
} // namespace siops
