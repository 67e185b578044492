#include "relationship/logic/AccountPrefixWalk.h"

namespace siops {

namespace {

// The first field of an index field list ("CODRE" of "CODRE;FICHA").
std::string_view leadingField(std::string_view names)
{
    return names.substr(0, names.find(';'));
}

} // namespace

bool isUnrelated(const DataSet& page)
{
    const Value& code = page.value(contaSiopsField);
    return code.isNull() || code.string().empty();
}

AccountPrefixWalk::AccountPrefixWalk(DataSet& page, RelacionarTipo tipo)
    : page_(page), codeField_(relacionarKind(tipo).codeField), display_(page), shownOrder_(page.indexFieldNames())
{
    if (!sameNameNoCase(leadingField(shownOrder_), codeField_)) {
        page_.setIndexFieldNames(codeField_);
        reordered_ = true;
    }
}

AccountPrefixWalk::~AccountPrefixWalk()
{
    if (!reordered_)
        return;
    try {
        page_.setIndexFieldNames(shownOrder_);
    } catch (...) {
        // Only the order of the rows on the screen is at stake here; the codes are posted.
    }
}

int AccountPrefixWalk::fillUnrelated(const std::string& prefix, const std::string& code)
{
    int filled = 0;
    if (page_.isEmpty() || !page_.locate(codeField_, Value(prefix), LocateOption::Partial))
        return filled;
    for (; !page_.eof() && page_.asString(codeField_).starts_with(prefix); page_.next()) {
        if (!isUnrelated(page_))
            continue;
        page_.edit();
        page_.setString(contaSiopsField, code);
        page_.post();
        ++filled;
    }
    return filled;
}

} // namespace siops
