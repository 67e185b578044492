#pragma once

// What the matching tests share: a summing source and a code list in small, and the rows of a
// generation dataset as text.

#include "core/dataset/DataSet.h"

#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace siops::testing {

using Strings = std::vector<std::string>;

// A row of a summing source: the entity, the code (NULL for none) and the amounts.
struct SourceRow {
    int entity;
    std::optional<std::string> code;
    std::vector<std::optional<double>> amounts;
};

// A summing source in small: EMPRESA, the code field and the amount fields, with its rows.
inline void loadSource(DataSet& source, const FieldDef& codeField, const std::vector<std::string>& amounts,
                       const std::vector<SourceRow>& rows)
{
    std::vector<FieldDef> fields{FieldDef::integer("EMPRESA"), codeField};
    for (const std::string& amount : amounts)
        fields.push_back(FieldDef::float64(amount));
    source.setFields(fields);
    source.createDataSet();
    source.beginLoad();
    for (const SourceRow& row : rows) {
        std::vector<Value> values{Value(row.entity), row.code ? Value(*row.code) : Value()};
        for (const std::optional<double>& amount : row.amounts)
            values.push_back(amount ? Value(*amount) : Value());
        source.appendLoaded(std::move(values));
    }
    source.endLoad();
}

// A SIOPS code list in small: TIPO, CODIGO, DESCRICAO, CHAVE, TAG; the TAG of row i is "Ti".
inline void loadCodeList(DataSet& list, const Strings& codes)
{
    list.setFields({FieldDef::string("TIPO", 30), FieldDef::string("CODIGO", 30), FieldDef::string("DESCRICAO", 255),
                    FieldDef::string("CHAVE", 30), FieldDef::string("TAG", 30)});
    list.createDataSet();
    list.beginLoad();
    for (std::size_t i = 0; i < codes.size(); ++i)
        list.appendLoaded({Value("1"), Value(codes[i]), Value("D" + codes[i]), Value("#"), Value("T" + std::to_string(i))});
    list.endLoad();
}

// Every visible row as "CODIGO CATEC TAG v1 v2 ...", the amounts the dataset has in cents, a
// NULL amount as "-"; CATEC only where the dataset has it.
inline Strings rowsOf(DataSet& generation)
{
    Strings rows;
    const bool withCatec = generation.findField("CATEC") >= 0;
    for (generation.first(); !generation.eof(); generation.next()) {
        std::ostringstream row;
        row << std::fixed << std::setprecision(2);
        row << generation.asString("CODIGO");
        if (withCatec)
            row << ' ' << generation.asString("CATEC");
        row << ' ' << generation.asString("TAG");
        for (const char* amount : {"VALOR1", "VALOR2", "VALOR3", "VALOR4", "VALOR5"}) {
            if (generation.findField(amount) < 0)
                continue;
            row << ' ';
            if (generation.isNull(amount))
                row << '-';
            else
                row << generation.asFloat(amount);
        }
        rows.push_back(row.str());
    }
    return rows;
}

} // namespace siops::testing
