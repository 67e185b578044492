#pragma once

// The kinds of account the relationship editor relates to SIOPS codes, and the facts of each
// kind in one table: the page's query and fields, where a changed code is written, which code
// list judges the codes, and what the editor shows. Free of widgets, so that the relationship
// logic and the main window's menu read the same facts.

#include "core/dataset/Value.h"

#include <QString>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

namespace siops {

// The relationship editor opens on one kind of account, chosen from the main window's menu:
// revenue, revenue deduction or expense. The user cannot switch kinds inside the editor.
enum class RelacionarTipo { Receita, Deducao, Despesa };

// A column of a page's grid: the field, its caption and its width in pixels.
struct RelacionarColumn {
    const char* field;
    QString caption;
    int width;
};

struct RelacionarKind {
    RelacionarTipo tipo;
    // The editor's title label.
    QString title;
    // The query that lists the accounts to relate, as the product family stores it: lines
    // joined by CR LF.
    QStringList commandLines;
    // The page's fields in the order the grid shows them; CONTA_SIOPS, the SIOPS code, first
    // and the only one the editor changes.
    std::vector<FieldDef> fields;
    // The page's order; empty keeps the query's own.
    std::string indexFieldNames;
    // The table a changed code is written to and the fields that find its row there.
    QString updateTable;
    std::vector<std::string> keyFields;
    // The code list against which the kind's codes are judged (a file of the auxiliary-tables
    // folder): deduction codes are revenue codes.
    QString codeListFile;
    // The field that holds the account's own code, and the one that names the account.
    std::string codeField;
    std::string nameField;
    // The grid's columns.
    std::vector<RelacionarColumn> columns;
    // The code picker's title.
    QString pickerTitle;
    // Whether a code chosen by hand passes on to the unrelated sub-accounts.
    bool propagates;
    // What a code chosen by hand must begin with: a deduction account takes only a deduction
    // code.
    std::string requiredCodePrefix;
    // The automatic relationship and the export and import of relationship files.
    bool automaticAndFileButtons;
};

// The three kinds in the order of RelacionarTipo.
const std::array<RelacionarKind, 3>& relacionarKinds();
const RelacionarKind& relacionarKind(RelacionarTipo tipo);

} // namespace siops
