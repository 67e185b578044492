#pragma once

// The packet the data-layer benchmarks load: a generation dataset of many appended rows, as a
// run leaves it before its save (seven fields, one long text, two amounts, one of them NULL in
// every third row).
#include "core/dataset/DataPacket.h"

#include <string>

namespace siops::bench {

inline std::string generationCode(int n)
{
    return "4" + std::to_string(1000000 + n * 7);
}

inline void fillGenerationDataSet(DataSet& ds, int rows)
{
    ds.setFields({FieldDef::string("TIPO", 30), FieldDef::string("CODIGO", 30), FieldDef::string("DESCRICAO", 255),
                  FieldDef::float64("VALOR1"), FieldDef::float64("VALOR2"), FieldDef::string("CHAVE", 30),
                  FieldDef::string("TAG", 30)});
    ds.createDataSet();
    for (int i = 0; i < rows; ++i) {
        ds.append();
        ds.setString("TIPO", "1");
        ds.setString("CODIGO", generationCode(i));
        ds.setString("DESCRICAO", "Receita de Impostos & Transfer\xEAncias - Sa\xFA"
                                  "de "
                                      + std::to_string(i));
        ds.setFloat("VALOR1", i * 1234.56);
        if (i % 3 != 0)
            ds.setFloat("VALOR2", i / 7.0);
        ds.setString("CHAVE", "#");
        ds.setString("TAG", "T");
        ds.post();
    }
}

inline std::string generationPacket(int rows)
{
    DataSet ds;
    fillGenerationDataSet(ds, rows);
    return writeDataPacket(ds);
}

} // namespace siops::bench
