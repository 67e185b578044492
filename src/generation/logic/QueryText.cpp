/*
 * Builds the one-line query text: each line gets its leading spaces, and a single space separates
 * the lines.
 */
#include "generation/logic/QueryText.h"

#include <QStringList>

namespace siops {

QString joinQueryLines(const QueryLines& lines)
{
    QStringList joined;
    for (const QueryLine& line : lines)
        joined << QString(line.spaces, u' ') + line.text;
    return joined.join(u' ');
}

} // namespace siops
