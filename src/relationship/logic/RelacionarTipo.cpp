/*
 * Holds the table of the three kinds, built once on the first call to relacionarKinds from one
 * function per kind. relacionarKind indexes the array by the enum's value, so the array order must
 * match the declaration order of RelacionarTipo. Each function fills RelacionarKind by position,
 * so its values must follow the struct's member order.
 */
#include "relationship/logic/RelacionarTipo.h"

#include "relationship/logic/CodeList.h"

namespace siops {

namespace {

// The one field the editor writes: 25 characters, first in every kind's field list.
const FieldDef kContaSiops = FieldDef::string("CONTA_SIOPS", 25);
// The grid column shared by all kinds, 114 pixels wide, whose caption names the F2 key that opens
// the picker.
const RelacionarColumn kCodeColumn{"CONTA_SIOPS", QStringLiteral("Código SIOPS [F2]"), 114};
const QString kReceitaPicker = QStringLiteral("Lista de Códigos da Receita do SIOPS");

// Revenue allocations of the budget (EXTRA 'N') outside the FUNDEB deduction accounts
// (CODRE 9510...), by nature code.
RelacionarKind receita()
{
    // In member order: title, query lines, fields, index "CODRE", update table RECDIS keyed by
    // FICHA, code list, code field CODRE, name field NOMRE, columns, picker title. The last three
    // are: propagates, with no required prefix, buttons shown. Every field but CONTA_SIOPS is
    // read-only.
    return {
        RelacionarTipo::Receita,
        QStringLiteral("Relacionamento dos Códigos SIOPS [RECEITA]"),
        {
            QStringLiteral("SELECT"),
            QStringLiteral("  RECDIS.CONTA_SIOPS,"),
            QStringLiteral("  RECDIS.FICHA,"),
            QStringLiteral("  RECDIS.CODRE,"),
            QStringLiteral("  RECTAB.NOMRE"),
            QStringLiteral("FROM RECDIS"),
            QStringLiteral("INNER JOIN RECTAB ON RECTAB.CODRE=RECDIS.CODRE"),
            QStringLiteral("WHERE"),
            QStringLiteral("        (RECDIS.EXTRA='N')"),
            QStringLiteral("AND (SUBSTRING(RECDIS.CODRE FROM 1 FOR 4) <> '9510')"),
            QStringLiteral("order by RECDIS.CODRE"),
        },
        {kContaSiops, FieldDef::integer("FICHA").withReadOnly().withRequired(),
         FieldDef::string("CODRE", 25).withReadOnly().withRequired(),
         FieldDef::string("NOMRE", 60).withReadOnly().withRequired()},
        "CODRE",
        QStringLiteral("RECDIS"),
        {"FICHA"},
        kListaReceita,
        "CODRE",
        "NOMRE",
        {kCodeColumn, {"FICHA", QStringLiteral("FICHA"), 41}, {"CODRE", QStringLiteral("CÓDIGO"), 88},
         {"NOMRE", QStringLiteral("DESCRIÇÃO"), 544}},
        kReceitaPicker,
        true,
        {},
        true,
    };
}

// Deduction records of the FUNDEB accounts whose revenue allocation is a budget one, by their
// reference code.
RelacionarKind deducao()
{
    // The query has no ORDER BY, so the index on CODRE_REF gives the page its order. A row is
    // written back by both FICHA and CODRE_REF. Deductions are judged by the revenue list and
    // picker. This kind does not propagate, requires the prefix "49" and hides the automatic and
    // file buttons.
    return {
        RelacionarTipo::Deducao,
        QStringLiteral("Relacionamento dos Códigos SIOPS [RECEITA DEDUÇÃO]"),
        {
            QStringLiteral("SELECT"),
            QStringLiteral("   D.CONTA_SIOPS,"),
            QStringLiteral("   D.FICHA,"),
            QStringLiteral("   D.CODRE_REF,"),
            QStringLiteral("   T.NOMRE"),
            QStringLiteral("FROM RECORC_DEDUCOES D"),
            QStringLiteral("INNER JOIN RECDIS R ON R.FICHA  = D.FICHA"),
            QStringLiteral("INNER JOIN RECTAB T ON T.CODRE  = D.CODRE"),
            QStringLiteral("WHERE"),
            QStringLiteral("    (R.EXTRA = 'N')"),
            QStringLiteral("AND (SUBSTRING(D.CODRE_REF FROM 1 FOR 4) = '9510')"),
        },
        {kContaSiops, FieldDef::integer("FICHA").withReadOnly().withRequired(),
         FieldDef::string("CODRE_REF", 25).withReadOnly().withRequired(),
         FieldDef::string("NOMRE", 60).withReadOnly().withRequired()},
        "CODRE_REF",
        QStringLiteral("RECORC_DEDUCOES"),
        {"FICHA", "CODRE_REF"},
        kListaReceita,
        "CODRE_REF",
        "NOMRE",
        {kCodeColumn, {"FICHA", QStringLiteral("FICHA"), 41}, {"CODRE_REF", QStringLiteral("CÓDIGO"), 88},
         {"NOMRE", QStringLiteral("DESCRIÇÃO"), 544}},
        kReceitaPicker,
        false,
        "49",
        false,
    };
}

// Expense categories used by a health allocation (function 10) directly or through an
// expense, as the query sorts them.
RelacionarKind despesa()
{
    // The empty string adds an empty line to the joined query text. The empty index keeps the
    // query's ORDER BY T.CATEC. A row is written back by CATEC alone.
    return {
        RelacionarTipo::Despesa,
        QStringLiteral("Relacionamento dos Códigos SIOPS [DESPESA]"),
        {
            QStringLiteral("SELECT"),
            QStringLiteral("  T.CONTA_SIOPS,"),
            QStringLiteral("  T.CATEC,"),
            QStringLiteral("  UPPER(T.NOME) AS NOME"),
            QString(),
            QStringLiteral("FROM TABCATEC AS T"),
            QStringLiteral("WHERE"),
            QStringLiteral("    ("),
            QStringLiteral("     (EXISTS (SELECT Z.CATEC FROM DESDIS Z WHERE"),
            QStringLiteral("                                              (Z.CATEC = T.CATEC)"),
            QStringLiteral("                                          AND (NOT Z.EXTRA = 'S')"),
            QStringLiteral("                                          AND (Z.FUNCAO LIKE '10%')))"),
            QStringLiteral("     or"),
            QStringLiteral("     (EXISTS (SELECT Z.CATEC FROM DESPES Z"),
            QStringLiteral("                             INNER JOIN DESDIS D ON D.FICHA = Z.FICHA"),
            QStringLiteral("                                           WHERE"),
            QStringLiteral("                                              (Z.CATEC = T.CATEC)"),
            QStringLiteral("                                          AND (NOT D.EXTRA = 'S')"),
            QStringLiteral("                                          AND (D.FUNCAO LIKE '10%')))"),
            QStringLiteral("     )"),
            QStringLiteral("ORDER BY T.CATEC"),
        },
        {kContaSiops, FieldDef::string("CATEC", 12), FieldDef::string("NOME", 60).withRequired()},
        {},
        QStringLiteral("TABCATEC"),
        {"CATEC"},
        kListaDespesa,
        "CATEC",
        "NOME",
        {kCodeColumn, {"CATEC", QStringLiteral("CÓDIGO"), 110}, {"NOME", QStringLiteral("DESCRIÇÃO"), 563}},
        QStringLiteral("Lista de Códigos da Despesa do SIOPS"),
        true,
        {},
        true,
    };
}

} // namespace

const std::array<RelacionarKind, 3>& relacionarKinds()
{
    // A function-local static is built once, on first use; the language makes that first
    // construction safe when calls come from several threads.
    static const std::array<RelacionarKind, 3> kinds{receita(), deducao(), despesa()};
    return kinds;
}

const RelacionarKind& relacionarKind(RelacionarTipo tipo)
{
    // at() throws std::out_of_range for a value outside the three enumerators.
    return relacionarKinds().at(static_cast<std::size_t>(tipo));
}

} // namespace siops
