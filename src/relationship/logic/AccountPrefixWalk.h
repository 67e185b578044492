#pragma once

#include "core/dataset/DataSet.h"
#include "relationship/logic/RelacionarTipo.h"

#include <string>

namespace siops {

// The relationship column of every page: the account's SIOPS code, empty while unrelated.
inline constexpr const char* contaSiopsField = "CONTA_SIOPS";

// Whether the current row of a page has no SIOPS code yet (no value or the empty text).
bool isUnrelated(const DataSet& page);

// A walk over a relationship page by account-code prefix: a chosen code passes to the
// sub-accounts of an account, a derived code to every account of a budget nature, an imported
// code to every category under it. The accounts a prefix reaches stand together in the page's
// order by account code, so each prefix is found by halving that order and walked only as far
// as it reaches, never by testing every row of the page. The code is compared as the
// characters it holds: a quote, "%" or "_" in it is only a character.
//
// For the walk's lifetime the grid's display of the page is suspended (one repaint at the end)
// and the page is ordered by its account code; a page shown in another order gets it back.
class AccountPrefixWalk {
public:
    AccountPrefixWalk(DataSet& page, RelacionarTipo tipo);
    ~AccountPrefixWalk();
    AccountPrefixWalk(const AccountPrefixWalk&) = delete;
    AccountPrefixWalk& operator=(const AccountPrefixWalk&) = delete;

    // Gives `code` to every unrelated account whose code begins with `prefix` (the account
    // itself, its other allocations and its sub-accounts); related accounts keep theirs.
    // Returns how many accounts it filled.
    int fillUnrelated(const std::string& prefix, const std::string& code);

private:
    DataSet& page_;
    std::string codeField_;
    ControlsDisabler display_;
    std::string shownOrder_;
    bool reordered_ = false;
};

} // namespace siops
