#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QTabWidget>
#include <QWidget>
#include <array>

namespace siops {

// The relationship editor opens on one kind of account, chosen from the main window's menu:
// revenue, revenue deduction or expense. The user cannot switch kinds inside the editor.
enum class RelacionarTipo { Receita, Deducao, Despesa };

struct RelacionarEntry {
    RelacionarTipo tipo;
    QString title; // the editor's title label
    // The automatic relationship and the export and import of relationship files exist for
    // revenue and expense accounts only.
    bool automaticAndFileButtons;
};

inline const std::array<RelacionarEntry, 3>& relacionarEntries()
{
    static const std::array<RelacionarEntry, 3> entries{{
        {RelacionarTipo::Receita, QStringLiteral("Relacionamento dos Códigos SIOPS [RECEITA]"), true},
        {RelacionarTipo::Deducao, QStringLiteral("Relacionamento dos Códigos SIOPS [RECEITA DEDUÇÃO]"), false},
        {RelacionarTipo::Despesa, QStringLiteral("Relacionamento dos Códigos SIOPS [DESPESA]"), true},
    }};
    return entries;
}

inline const RelacionarEntry& relacionarEntry(RelacionarTipo tipo)
{
    return relacionarEntries().at(static_cast<std::size_t>(tipo));
}

// Prepares a freshly created relationship editor for one entry: its title, its type pages with
// their tabs hidden and the entry's page active, and the buttons the kind allows. Works on any
// editor with the members lblTitulo, RzPageControlTipo, TabSheetReceita, TabSheetDespesa,
// TabSheetDeduz, BitRelacionar, BntExportar and BntImportar.
template <class Editor>
void prepareRelacionar(Editor& editor, const RelacionarEntry& entry)
{
    editor.lblTitulo->setText(entry.title);
    QTabWidget* pages = editor.RzPageControlTipo;
    for (QWidget* page : {static_cast<QWidget*>(editor.TabSheetReceita), static_cast<QWidget*>(editor.TabSheetDespesa),
                          static_cast<QWidget*>(editor.TabSheetDeduz)})
        pages->setTabVisible(pages->indexOf(page), false);
    QWidget* active = entry.tipo == RelacionarTipo::Receita   ? static_cast<QWidget*>(editor.TabSheetReceita)
                      : entry.tipo == RelacionarTipo::Deducao ? static_cast<QWidget*>(editor.TabSheetDeduz)
                                                              : static_cast<QWidget*>(editor.TabSheetDespesa);
    pages->setCurrentWidget(active);
    // Hiding a tab hides its page as well, and the page control does not show a page again
    // when it is already the current one (hiding every tab can leave the last page current).
    active->setVisible(true);
    editor.BitRelacionar->setVisible(entry.automaticAndFileButtons);
    editor.BntExportar->setVisible(entry.automaticAndFileButtons);
    editor.BntImportar->setVisible(entry.automaticAndFileButtons);
}

} // namespace siops
