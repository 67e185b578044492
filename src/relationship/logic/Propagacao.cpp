/*
 * Runs the user's manual choice of a SIOPS code for the account under the cursor. The picker
 * request is built from the current row and the kind's table. The picked code is checked, then
 * posted to the row. On kinds that propagate, it is then handed to AccountPrefixWalk for the
 * unrelated accounts below, and the page returns to the account. The picker arrives as a callback,
 * so the dialog itself stays outside this logic.
 */
#include "relationship/logic/Propagacao.h"

#include "core/base/Ansi.h"
#include "core/base/MessageService.h"
#include "core/dataset/DataSet.h"
#include "relationship/logic/AccountPrefixWalk.h"

#include <QFileInfo>

namespace siops {

namespace {

void refuse(const QString& text)
{
    showBox(text, QStringLiteral("Atenção"), MessageIcon::Information);
}

std::string withoutDots(const std::string& code)
{
    std::string digits;
    for (char c : code)
        if (c != '.')
            digits += c;
    return digits;
}

// Reads the current row through the kind's code and name fields. The last part is the caption
// "code - name" of the account being related.
PickerRequest pickerRequest(const DataSet& page, RelacionarTipo tipo, const QString& listFile)
{
    const RelacionarKind& kind = relacionarKind(tipo);
    const std::string code = page.value(kind.codeField).toString();
    return {listFile, kind.pickerTitle, prefilledCode(tipo, code),
            fromAnsi(code) + QStringLiteral(" - ") + page.value(kind.nameField).toText()};
}

// Passes the chosen code to the unrelated accounts under the account, then comes back to it:
// on a revenue page by its allocation and code, several allocations sharing one code. The grid
// shows the page again only once it stands on the account, so it never paints the walk's end.
void propagate(DataSet& page, RelacionarTipo tipo, const std::string& code)
{
    const std::string& codeField = relacionarKind(tipo).codeField;
    const Value account = page.value(codeField);
    // FICHA is read only on a revenue page, where one code is shared by several allocations; other
    // kinds carry an empty Value that the locate below never uses.
    const Value ficha = tipo == RelacionarTipo::Receita ? page.value("FICHA") : Value();
    const ControlsDisabler display(page);
    {
        // The braces end the walk before the locate, so the page is moved back only after the walk
        // is gone.
        AccountPrefixWalk walk(page, tipo);
        walk.fillUnrelated(account.toString(), code);
    }
    if (tipo == RelacionarTipo::Receita)
        page.locate("FICHA;CODRE", {ficha, account});
    else
        page.locate(codeField, account);
}

} // namespace

QString prefilledCode(RelacionarTipo tipo, const std::string& accountCode)
{
    switch (tipo) {
    case RelacionarTipo::Receita:
        // Example: CODRE "11120000" gives "4" + "1112" = "41112", while any CODRE starting with
        // '9' gives "49". A code shorter than four characters contributes what it has.
        return accountCode.starts_with('9') ? QStringLiteral("49")
                                            : QStringLiteral("4") + fromAnsi(accountCode.substr(0, 4));
    case RelacionarTipo::Despesa:
        // Example: CATEC "3.3.90.30.00" loses its dots to "339030300", keeps "339030" and becomes
        // "3339030".
        return QStringLiteral("3") + fromAnsi(withoutDots(accountCode).substr(0, 6));
    case RelacionarTipo::Deducao:
        break;
    }
    // Reached by Deducao through its break.
    return QStringLiteral("49");
}

void chooseCodeByHand(DataSet& page, RelacionarTipo tipo, const QString& listFile, const CodePicker& pick)
{
    // A missing list file is reported and no picker opens.
    if (!QFileInfo::exists(listFile)) {
        showTabdefDesatualizado();
        return;
    }
    const std::optional<PickedCode> picked = pick(pickerRequest(page, tipo, listFile));
    // A cancelled picker (no value) or a page without rows leaves everything as it was.
    if (!picked || page.isEmpty())
        return;
    // An empty tag marks a title row of the list.
    if (picked->tag.empty()) {
        refuse(QStringLiteral("A Conta Relacionada Não Pode Ser Título!"));
        return;
    }
    const RelacionarKind& kind = relacionarKind(tipo);
    // Revenue and expense have an empty prefix, which every code starts with, so only a deduction
    // page can be refused here.
    if (!picked->codigo.starts_with(kind.requiredCodePrefix)) {
        refuse(QStringLiteral("A Conta Relacionada Não é um Conta de Dedução!"));
        return;
    }
    // The code is posted before the walk moves the page away from this row; it stays in the change
    // log until the page is saved.
    page.edit();
    page.setString(contaSiopsField, picked->codigo);
    page.post();
    if (kind.propagates)
        propagate(page, tipo, picked->codigo);
}

} // namespace siops
