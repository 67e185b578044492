/*
 * Lets the user pick a SIOPS code by hand for the current account of a relationship page. The
 * picker's request carries the account's code, its name and a prefilled code start. The picked
 * code is checked, then stored in the page's SIOPS field. Except on deduction pages, it is then
 * passed on to the unrelated accounts under the account, and the page comes back to that account.
 */
#include "relationship/Propagacao.h"

#include "core/base/Ansi.h"
#include "core/base/MessageService.h"
#include "core/dataset/DataSet.h"
#include "relationship/AccountPrefixWalk.h"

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

PickerRequest pickerRequest(const DataSet& page, AccountKind kind, const QString& listFile)
{
    const std::string code = page.value(accountCodeField(kind)).toString();
    return {listFile, pickerTitle(kind), prefilledCode(kind, code),
            fromAnsi(code) + QStringLiteral(" - ") + page.value(accountNameField(kind)).toText()};
}

// Passes the chosen code to the unrelated accounts under the account, then comes back to it:
// on a revenue page by its allocation and code, several allocations sharing one code.
void propagate(DataSet& page, AccountKind kind, const std::string& code)
{
    const std::string codeField = accountCodeField(kind);
    const Value account = page.value(codeField);
    // The code and the allocation are read before the walk, so the account can be located again
    // after the walk has moved the page.
    const Value ficha = kind == AccountKind::Revenue ? page.value("FICHA") : Value();
    {
        AccountPrefixWalk walk(page, kind);
        walk.fillUnrelated(account.toString(), code);
    }
    if (kind == AccountKind::Revenue)
        page.locate("FICHA;CODRE", {ficha, account});
    else
        page.locate(codeField, account);
}

} // namespace

QString prefilledCode(AccountKind kind, const std::string& accountCode)
{
    switch (kind) {
    case AccountKind::Revenue:
        // A code starting with 9 prefills "49". Any other gets "4" plus its first four characters:
        // for example "1112.01" gives "41112".
        return accountCode.starts_with('9') ? QStringLiteral("49")
                                            : QStringLiteral("4") + fromAnsi(accountCode.substr(0, 4));
    case AccountKind::Expense:
        return QStringLiteral("3") + fromAnsi(withoutDots(accountCode).substr(0, 6));
    case AccountKind::Deduction:
        break;
    }
    return QStringLiteral("49");
}

QString pickerTitle(AccountKind kind)
{
    return kind == AccountKind::Expense ? QStringLiteral("Lista de Códigos da Despesa do SIOPS")
                                        : QStringLiteral("Lista de Códigos da Receita do SIOPS");
}

void chooseCodeByHand(DataSet& page, AccountKind kind, const QString& tabdefFolder, const CodePicker& pick)
{
    const QString listFile = existingCodeListFile(tabdefFolder, kind);
    if (listFile.isEmpty()) {
        reportMissingCodeList();
        return;
    }
    const std::optional<PickedCode> picked = pick(pickerRequest(page, kind, listFile));
    // Nothing changes when the picker returns no code or the page has no row to edit.
    if (!picked || page.isEmpty())
        return;
    // An entry with an empty tag is a title, which cannot be related to an account.
    if (picked->tag.empty()) {
        refuse(QStringLiteral("A Conta Relacionada Não Pode Ser Título!"));
        return;
    }
    // A deduction accepts only codes that start with "49".
    if (kind == AccountKind::Deduction && !picked->codigo.starts_with("49")) {
        refuse(QStringLiteral("A Conta Relacionada Não é um Conta de Dedução!"));
        return;
    }
    page.edit();
    page.setString(contaSiopsField, picked->codigo);
    page.post();
    if (kind != AccountKind::Deduction)
        propagate(page, kind, picked->codigo);
}

} // namespace siops
