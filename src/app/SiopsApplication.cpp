#include "app/SiopsApplication.h"

#include "dialogs/Faces.h"
#include "dialogs/QtMessageService.h"

#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QPainter>
#include <QPixmap>
#include <QSocketNotifier>
#include <QTranslator>

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace siops {

namespace {

// A signal handler may do almost nothing safely: it writes one byte here, and the event loop,
// watching the other end, does the rest.
int signalSockets[2] = {-1, -1};

extern "C" void onTerminationSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full socket already holds a pending request; the byte may be dropped.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[1], &byte, 1);
    errno = savedErrno;
}

// The module's own picture, as on its banner: a white health cross on a teal rounded square,
// drawn at the sizes that title bars, task bars and window switchers ask for.
QIcon moduleIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x00, 0x9F, 0x9F));
        painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        painter.setBrush(Qt::white);
        const qreal arm = size * 0.24;
        const qreal length = size * 0.68;
        const qreal margin = (size - length) / 2;
        painter.drawRect(QRectF((size - arm) / 2, margin, arm, length));
        painter.drawRect(QRectF(margin, (size - arm) / 2, length, arm));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

SiopsApplication::SiopsApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(kApplicationTitle);
    setApplicationVersion(QStringLiteral(SIOPS_VERSION));
    setWindowIcon(moduleIcon());
    // The module speaks Portuguese only: Qt's own texts too (file and folder dialogs, context
    // menus, standard buttons), whatever the locale.
    auto* qtTexts = new QTranslator(this);
    if (qtTexts->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
    // The product family's windows are laid out, to the pixel, for Tahoma, Arial and Courier
    // New (and Verdana, for which no face of the same widths is at hand); where they are not
    // installed, faces of the same widths stand in for them, so that no title or code is cut.
    useProductFaces();
    setFont(QFont(QStringLiteral("Tahoma"), 8));
}

bool SiopsApplication::notify(QObject* receiver, QEvent* event)
{
    // The last line of defence: handlers report their own errors, since an error that went
    // through the widgets' frames to get here has left them half-changed.
    bool handled = false;
    reportingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void SiopsApplication::catchTerminationSignals()
{
    if (signalNotifier_ == nullptr) {
        // Without the sockets (no descriptor left) the signals keep their usual effect.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalSockets) != 0)
            return;
        signalNotifier_ = new QSocketNotifier(signalSockets[0], QSocketNotifier::Read, this);
        connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
            char bytes[64];
            while (::read(signalSockets[0], bytes, sizeof bytes) > 0) {
            }
            emit terminationSignalled();
        });
    }
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace siops
