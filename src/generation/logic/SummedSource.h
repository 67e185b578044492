#pragma once

#include "core/dataset/DataSet.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace siops {

// The figures of an open source dataset added up per key in one walk, so that matching a code
// list of thousands of codes reads every source row once instead of once per code.
//
// The key is the source's code column (a SIOPS code or a sub-function) compared by its exact
// bytes; a row whose key is NULL belongs to no code. Every visible row counts, so a source
// filtered to one entity gives that entity's figures, and an unfiltered one the total of all
// entities under each code. A NULL amount counts as 0.
class SummedSource {
public:
    SummedSource(DataSet& source, std::string_view keyField, const std::vector<std::string>& amountFields);

    // The sums of the amount fields, in their order, for the rows whose key is `key`; null when
    // no row has it.
    const std::vector<double>* find(const std::string& key) const;

private:
    std::unordered_map<std::string, std::vector<double>> sums_;
};

} // namespace siops
