// Feeds arbitrary bytes to the data packet reader. A packet it accepts must come back whole:
// written (unless the writer refuses a field name before writing anything), read again and
// written again it gives the same bytes, and saved to a file and loaded from it, too. A packet
// the module wrote and cannot read back ends the run.
#include "core/base/Error.h"
#include "core/dataset/DataPacket.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void fault(const char* what, const std::string& packet)
{
    std::fprintf(stderr, "%s:\n%s\n", what, packet.c_str());
    std::abort();
}

const QString& packetFile()
{
    static const QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("IMPORTAR_RECEITA_SIOPS.XML"));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    siops::DataSet dataSet;
    try {
        siops::readDataPacket(dataSet, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const siops::Error&) {
        return 0;
    }
    std::string written;
    try {
        written = siops::writeDataPacket(dataSet);
    } catch (const siops::Error&) {
        return 0; // a field name that could not come back is refused before writing
    }

    siops::DataSet again;
    try {
        siops::readDataPacket(again, written);
    } catch (const siops::Error&) {
        fault("a packet the module wrote cannot be read back", written);
    }
    if (siops::writeDataPacket(again) != written)
        fault("a packet read back is written otherwise", written);

    siops::DataSet fromFile;
    try {
        siops::saveToFile(again, packetFile());
        siops::loadFromFile(fromFile, packetFile());
    } catch (const siops::Error&) {
        fault("a packet saved to a file cannot be loaded from it", written);
    }
    if (siops::writeDataPacket(fromFile) != written)
        fault("a packet loaded from its file is written otherwise", written);
    return 0;
}
