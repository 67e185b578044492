#pragma once

#include "core/dataset/DataSet.h"

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace siops {

// The XML data packet: the one file format of every dataset file of the product family (the
// SIOPS code lists, the intermediate dataset files, the relationship export files). A packet
// holds a dataset whole: field definitions, every stored row version with its row state, and
// the change log, so a file can be loaded, changed and saved again with its history.
//
// Field types in the packet: "string" (with WIDTH) and "r8" as the other modules of the family
// write them; integer fields are written "i4" and date fields "date" (YYYYMMDD), types the
// system only keeps in memory. A reader takes "i1", "i2", "i4", "i8", "ui1", "ui2", "ui4" as
// integer, "date" as date, "r8", "fixed" and "fixedFMT" as double and any other type as text.

// The packet of a dataset, byte for byte as it is written to a file. An edit or insert in
// progress is ended first (posted when a value was set).
std::string writeDataPacket(DataSet& dataSet);

// Replaces the dataset's fields, rows and log with a packet's and opens it on its first row.
// Raises siops::Error for an invalid packet; the dataset is then closed.
void readDataPacket(DataSet& dataSet, std::string_view packet);

// Saves the dataset's packet to a file, replacing it. The packet is written beside the file and
// takes its place only once whole, so a failed save leaves an existing file as it was.
void saveToFile(DataSet& dataSet, const QString& path);

// How many bytes of rows the loader goes through between two give-backs of the memory behind
// it: large enough that a give-back costs nothing beside the rows, small enough that a list of
// a hundred megabytes never stands whole beside the dataset it fills.
inline constexpr std::size_t kGiveBackStep = std::size_t(1) << 20;

// Closes the dataset and loads a packet file into it. The file is read with ordinary reads, so
// that one cut short, replaced or lost with its share while it loads only fails the load. Raises
// siops::Error for a missing or unreadable file, one that changed while it was read and an
// invalid packet, naming the file; the dataset then stays closed. The file loads as its bytes
// do from memory, whatever the step; tests make the step small, so that the memory is given
// back behind every row.
void loadFromFile(DataSet& dataSet, const QString& path, std::size_t giveBackStep = kGiveBackStep);

// A double as the packet writes it: 16 significant digits, fixed notation for decimal exponents
// from -4 to 15, otherwise one digit, "." and "e+NN"/"e-NN"; no trailing zeros; "." always.
std::string formatPacketFloat(double value);

} // namespace siops
