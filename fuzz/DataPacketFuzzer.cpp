// Feeds arbitrary bytes to the data packet reader, from memory and from a file. From a file they
// must give what they give from memory, the same rows or the same error. A packet it accepts
// must come back whole: written (unless the writer refuses a field name before writing
// anything), read again and written again it gives the same bytes, and saved to a file and
// loaded from it, too. A packet the module wrote and cannot read back ends the run.
#include "core/base/Error.h"
#include "core/dataset/DataPacket.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fault(const char* what, const std::string& packet)
{
    std::fprintf(stderr, "%s:\n%s\n", what, packet.c_str());
    std::abort();
}

const QTemporaryDir& scratchFolder()
{
    static const QTemporaryDir folder;
    return folder;
}

const QString& packetFile()
{
    static const QString path = scratchFolder().filePath(QStringLiteral("IMPORTAR_RECEITA_SIOPS.XML"));
    return path;
}

const QString& inputFile()
{
    static const QString path = scratchFolder().filePath(QStringLiteral("SIOPS_RECEITA.XML"));
    return path;
}

// The text of the error that reading the bytes gives, empty when they are read.
QString readingError(const std::function<void()>& read)
{
    try {
        read();
    } catch (const siops::Error& error) {
        return error.text();
    }
    return {};
}

// The packet a dataset is written as; nothing when the writer refuses a field name that could
// not come back, which it does before writing anything.
std::optional<std::string> writtenPacket(siops::DataSet& dataSet)
{
    try {
        return siops::writeDataPacket(dataSet);
    } catch (const siops::Error&) {
        return std::nullopt;
    }
}

// The same bytes loaded from a file, the memory behind the reader given back after every row,
// give the same dataset or the same error as from memory. In a sanitizer build a look at a
// byte already given back is reported there.
void loadsFromItsFileAsFromMemory(std::string_view input, const std::optional<std::string>& fromMemory,
                                  const QString& memoryError)
{
    QFile file(inputFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(input.data(), qint64(input.size())) != qint64(input.size()))
        fault("the input cannot be written to its file", std::string(input));
    file.close();
    siops::DataSet fromFile;
    const QString fileError = readingError([&] { siops::loadFromFile(fromFile, inputFile(), 1); });
    const QString expected =
        memoryError.isEmpty() ? QString() : QStringLiteral("%1 (arquivo %2)").arg(memoryError, inputFile());
    if (fileError != expected)
        fault("the file and the same bytes in memory end otherwise", std::string(input));
    if (expected.isEmpty() && writtenPacket(fromFile) != fromMemory)
        fault("the file and the same bytes in memory give other datasets", std::string(input));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    siops::DataSet dataSet;
    const QString error = readingError([&] { siops::readDataPacket(dataSet, input); });
    const std::optional<std::string> packet = error.isEmpty() ? writtenPacket(dataSet) : std::nullopt;
    loadsFromItsFileAsFromMemory(input, packet, error);
    if (!packet)
        return 0;
    const std::string& written = *packet;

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
