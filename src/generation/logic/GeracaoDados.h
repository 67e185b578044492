#pragma once

// The generation datasets and their intermediate dataset files. Each branch of a run collects
// its figures, one row per SIOPS code, in a generation dataset of the window and keeps a copy
// of it in the year data folder as an XML data packet. Nothing reads those files back: they let
// the municipality's accountant see what went into a collector file.

#include "generation/logic/GenerationRun.h"

#include <QString>

namespace siops {

class DataSet;

// The intermediate dataset file of a branch, by window: the annual and the bimonthly run never
// touch each other's files.
QString intermediateFileName(BranchKind branch, RunKind run);

// The creator routines: delete the file, give the dataset its fields afresh (dropping rows and
// change log), create it empty and save it, empty, to the file.
void CRIA_XML_RECEITA(DataSet& cdsGERAR_REC, const QString& path);
void CRIA_XML_DESPESA(DataSet& cdsGERAR_DES, const QString& path);
void CRIA_XML_DESPESA_SUB(DataSet& cdsGERAR_DES_SUB, const QString& path);

// The creator of a kind.
void createGenerationDataSet(BranchKind branch, DataSet& dataSet, const QString& path);

// Gives the generation dataset's current row the texts of the code list's current row: its
// type, code, key and tag go with the code's figures into the collector file.
void copyListRow(const DataSet& list, DataSet& generation);

} // namespace siops
