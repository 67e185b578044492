#include "app/SiopsApplication.h"

#include "core/base/Error.h"
#include "dialogs/QtMessageService.h"

#include <QFont>

namespace siops {

SiopsApplication::SiopsApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(kApplicationTitle);
    setApplicationVersion(QStringLiteral(SIOPS_VERSION));
    // The product family's windows are laid out for Tahoma 8 point.
    setFont(QFont(QStringLiteral("Tahoma"), 8));
}

bool SiopsApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Abort&) {
        // The silent abort has cancelled what it was meant to cancel; nothing is reported.
    } catch (const Error& error) {
        reportUnhandledError(error.text(), kApplicationTitle);
    } catch (const std::exception& error) {
        reportUnhandledError(QString::fromLocal8Bit(error.what()), kApplicationTitle);
    }
    return false;
}

} // namespace siops
