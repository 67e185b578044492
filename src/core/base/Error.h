#pragma once

#include <QString>
#include <cstdint>
#include <stdexcept>

namespace siops {

// An error whose text is meant for the user: either one of the system's own Portuguese
// messages or the database client's formatted status. Every layer raises this one type, so a
// window can show any failure with the same code.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : Error(text, 0) {}
    // An error the database engine reported, with the engine's own code for it (the first code
    // of its status: isc_network_error, isc_att_shutdown, ...). The text tells the user what
    // happened; the code lets the connection layer tell a lost connection from a refused row.
    Error(const QString& text, std::intptr_t engineCode)
        : std::runtime_error(text.toStdString()), engineCode_(engineCode)
    {
    }

    // The message as the user reads it.
    QString text() const { return QString::fromUtf8(what()); }
    // The engine's code of the failure; 0 for the system's own errors.
    std::intptr_t engineCode() const { return engineCode_; }

private:
    std::intptr_t engineCode_;
};

// The "silent abort": cancels an operation or an insert without a message of its own.
// Where it crosses a provider on its way back to the code that opened a dataset it arrives
// as an ordinary error whose text is "Operation aborted".
class Abort : public Error {
public:
    Abort() : Error(QStringLiteral("Operation aborted")) {}
};

} // namespace siops
