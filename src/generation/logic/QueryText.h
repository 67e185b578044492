#pragma once

// The summing and counting queries of the generation run are single-line texts written as a
// table of lines: each line its leading spaces and its text, one space between lines.

#include <QString>
#include <vector>

namespace siops {

struct QueryLine {
    int spaces;
    QString text;
};

using QueryLines = std::vector<QueryLine>;

// The lines joined into the one-line query text.
QString joinQueryLines(const QueryLines& lines);

} // namespace siops
