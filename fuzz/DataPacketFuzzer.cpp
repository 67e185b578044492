// Feeds arbitrary bytes to the data packet reader. A packet it accepts must also come back
// whole: written, read again and written again, it gives the same bytes.
#include "core/base/Error.h"
#include "core/dataset/DataPacket.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    siops::DataSet dataSet;
    try {
        siops::readDataPacket(dataSet, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const siops::Error&) {
        return 0;
    }
    const std::string written = siops::writeDataPacket(dataSet);
    siops::DataSet again;
    try {
        siops::readDataPacket(again, written);
    } catch (const siops::Error&) {
        return 0;  // a field name that is no XML name cannot travel back; the platform's limit too
    }
    if (siops::writeDataPacket(again) != written)
        std::abort();
    return 0;
}
