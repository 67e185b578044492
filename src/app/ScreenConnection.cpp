#include "app/ScreenConnection.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace siops {

const char* const kNoScreenMessage =
    "Gerador de Arquivos - SIOPS: não foi possível abrir a tela.\n"
    "O módulo precisa de uma sessão gráfica para mostrar suas janelas. Inicie-o numa sessão gráfica\n"
    "(com DISPLAY ou WAYLAND_DISPLAY definidos) ou numa tela virtual, como a de xvfb-run -a.\n";

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
QList<HeldMessage>& heldMessages()
{
    static QList<HeldMessage> messages;
    return messages;
}

// The platform gives up on a screen it cannot reach with a fatal message; nothing of the module
// exists yet, so it ends here, before the abort that would follow.
void holdOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fputs(kNoScreenMessage, stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    heldMessages().append({type, QByteArray(context.category), text});
}

} // namespace

ScreenConnection::ScreenConnection()
{
    previousHandler = qInstallMessageHandler(holdOrEnd);
}

ScreenConnection::~ScreenConnection()
{
    made();
}

void ScreenConnection::made()
{
    if (made_)
        return;
    made_ = true;
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& message : std::as_const(heldMessages())) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    heldMessages().clear();
}

} // namespace siops
