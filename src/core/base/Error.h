#pragma once

#include <QString>
#include <stdexcept>

namespace siops {

// An error whose text is meant for the user: either one of the system's own Portuguese
// messages or the database client's formatted status. Every layer raises this one type, so a
// window can show any failure with the same code.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()) {}

    // The message as the user reads it.
    QString text() const { return QString::fromUtf8(what()); }
};

// The "silent abort": cancels an operation or an insert without a message of its own.
// Where it crosses a provider on its way back to the code that opened a dataset it arrives
// as an ordinary error whose text is "Operation aborted".
class Abort : public Error {
public:
    Abort() : Error(QStringLiteral("Operation aborted")) {}
};

} // namespace siops
