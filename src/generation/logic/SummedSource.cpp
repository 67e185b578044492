/*
 * Adds up a dataset's amount fields per key in one walk over its rows, then answers lookups by key
 * from the map that walk filled.
 */
#include "generation/logic/SummedSource.h"

namespace siops {

SummedSource::SummedSource(DataSet& source, std::string_view keyField, const std::vector<std::string>& amountFields)
{
    // Field indexes are resolved once, before the walk, so each row reads its fields by position.
    const int key = source.fieldIndex(keyField);
    std::vector<int> amounts;
    amounts.reserve(amountFields.size());
    for (const std::string& name : amountFields)
        amounts.push_back(source.fieldIndex(name));

    for (source.first(); !source.eof(); source.next()) {
        const Value& code = source.value(key);
        if (code.isNull())
            continue;
        // A key's first row creates its vector of zeros, one per amount field; each later row of
        // that key adds to it.
        std::vector<double>& sums = sums_.try_emplace(code.string(), amounts.size(), 0.0).first->second;
        for (std::size_t i = 0; i < amounts.size(); ++i)
            sums[i] += source.value(amounts[i]).toFloat();
    }
    source.first();
}

const std::vector<double>* SummedSource::find(const std::string& key) const
{
    const auto found = sums_.find(key);
    return found == sums_.end() ? nullptr : &found->second;
}

} // namespace siops
