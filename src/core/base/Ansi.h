#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace siops {

// The product family stores and exchanges text in the Windows "ANSI" code page, Windows-1252:
// one byte per character in the databases, the code lists, the intermediate dataset files and
// the collector import files. Inside the program such text stays as bytes; these two
// conversions are the edge where it meets the GUI's Unicode strings.

// Windows-1252 bytes to Unicode. The five bytes the code page leaves undefined come through as
// the control characters of the same number, as Windows itself does, so nothing is lost.
QString fromAnsi(std::string_view bytes);

// Unicode to Windows-1252 bytes. A character the code page cannot hold becomes "?", Windows'
// own default character.
std::string toAnsi(const QString& text);

} // namespace siops
