#include "core/base/Ansi.h"

#include <cerrno>
#include <cstring>
#include <bit>
#include <iconv.h>

namespace siops {

// QString holds UTF-16 in the machine's byte order; iconv is told little-endian.
static_assert(std::endian::native == std::endian::little);
namespace {

// One iconv descriptor per direction and thread, opened on first use; reset before each
// conversion so no shift state leaks from one call to the next.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter() { iconv_close(handle_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as it can; stops at the first sequence the target cannot hold.
    // Returns false there, with input and output advanced up to it.
    bool convert(char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft)
    {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        const std::size_t result = iconv(handle_, &in, &inLeft, &out, &outLeft);
        return result != static_cast<std::size_t>(-1) || errno != EILSEQ;
    }

private:
    iconv_t handle_;
};

bool isUndefinedByte(char16_t unit)
{
    return unit == 0x81 || unit == 0x8D || unit == 0x8F || unit == 0x90 || unit == 0x9D;
}

Converter& decoder()
{
    thread_local Converter instance("UTF-16LE", "WINDOWS-1252");
    return instance;
}

Converter& encoder()
{
    thread_local Converter instance("WINDOWS-1252", "UTF-16LE");
    return instance;
}

} // namespace

QString fromAnsi(std::string_view bytes)
{
    // Every byte gives one UTF-16 unit.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = reinterpret_cast<char*>(text.data());
    std::size_t outLeft = bytes.size() * sizeof(char16_t);
    while (inLeft > 0 && !decoder().convert(in, inLeft, out, outLeft)) {
        // One of the five bytes the code page leaves undefined: Windows passes it through as
        // the control character of the same number, and so do we.
        const char16_t unit = static_cast<unsigned char>(*in);
        std::memcpy(out, &unit, sizeof unit);
        ++in, --inLeft;
        out += sizeof unit, outLeft -= sizeof unit;
    }
    return text;
}

std::string toAnsi(const QString& text)
{
    std::string bytes(static_cast<std::size_t>(text.size()), '\0');
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
    std::size_t inLeft = static_cast<std::size_t>(text.size()) * sizeof(char16_t);
    char* out = bytes.data();
    std::size_t outLeft = bytes.size();
    while (inLeft > 0 && !encoder().convert(in, inLeft, out, outLeft)) {
        // The control characters that stand for the five undefined bytes go back to those
        // bytes; any other character outside the code page becomes "?", Windows' default
        // character (a surrogate pair is one character).
        char16_t unit;
        std::memcpy(&unit, in, sizeof unit);
        const bool pair = QChar::isHighSurrogate(unit) && inLeft >= 2 * sizeof unit;
        const std::size_t skipped = (pair ? 2 : 1) * sizeof unit;
        in += skipped, inLeft -= skipped;
        *out++ = isUndefinedByte(unit) ? static_cast<char>(unit) : '?', --outLeft;
    }
    bytes.resize(bytes.size() - outLeft);
    return bytes;
}

} // namespace siops
