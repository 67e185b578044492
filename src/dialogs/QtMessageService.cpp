#include "dialogs/QtMessageService.h"

#include "core/base/Error.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace siops {
namespace {

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The message dialog of a kind carries the kind's name as its caption.
QString kindCaption(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QStringLiteral("Informação");
    case MessageIcon::Warning: return QStringLiteral("Aviso");
    case MessageIcon::Error: return QStringLiteral("Erro");
    case MessageIcon::Question: return QStringLiteral("Confirmação");
    case MessageIcon::None: break;
    }
    return QString();
}

} // namespace

QtMessageService::QtMessageService(QString applicationTitle) : applicationTitle_(std::move(applicationTitle)) {}

QString QtMessageService::captionOf(const Message& message) const
{
    switch (message.style) {
    case MessageStyle::Box: return message.caption;
    case MessageStyle::Dialog: {
        const QString caption = kindCaption(message.icon);
        return caption.isEmpty() ? applicationTitle_ : caption;
    }
    case MessageStyle::Plain: break;
    }
    return applicationTitle_;
}

QWidget* QtMessageService::parentFor(const Message& message)
{
    if (message.owner == noWindow())
        return nullptr;
    if (auto* widget = qobject_cast<QWidget*>(message.owner))
        return widget->window();
    return QApplication::activeWindow();
}

std::unique_ptr<QMessageBox> QtMessageService::createBox(const Message& message) const
{
    const bool plain = message.style == MessageStyle::Plain;
    auto box = std::make_unique<QMessageBox>(parentFor(message));
    box->setWindowTitle(captionOf(message));
    // Messages are plain text; a database error quoting SQL with "<" must not turn into markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(message.text);
    box->setIcon(plain ? QMessageBox::NoIcon : boxIcon(message.icon));
    if (message.buttons == MessageButtons::YesNo) {
        box->addButton(QStringLiteral("&Sim"), QMessageBox::YesRole)->setObjectName(QStringLiteral("btnYes"));
        // Qt would make a No button the escape button, so that Esc or the box's close button
        // answered No: two presses of Esc would drop the user's unsaved work. The question has
        // no escape button: Esc and the close button leave it standing until Sim or Não is
        // chosen. (The button keeps the role that says what it does: it discards.)
        box->addButton(QStringLiteral("&Não"), QMessageBox::DestructiveRole)->setObjectName(QStringLiteral("btnNo"));
    } else {
        box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole)->setObjectName(QStringLiteral("btnOk"));
    }
    return box;
}

MessageAnswer QtMessageService::show(const Message& message)
{
    const std::unique_ptr<QMessageBox> box = createBox(message);
    box->exec();
    if (message.buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    // A box that went away without Sim or Não (the application closing under it) gave no answer.
    switch (box->buttonRole(box->clickedButton())) {
    case QMessageBox::YesRole: return MessageAnswer::Yes;
    case QMessageBox::DestructiveRole: return MessageAnswer::No;
    default: return MessageAnswer::None;
    }
}

QString asReported(const QString& text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void reportUnhandledError(const QString& text, const QString& applicationTitle)
{
    showBox(asReported(text), applicationTitle, MessageIcon::Error);
}

bool reportingErrors(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const Abort&) {
        // The silent abort has cancelled what it was meant to cancel; nothing is reported.
    } catch (const Error& error) {
        reportUnhandledError(error.text(), QCoreApplication::applicationName());
    } catch (const std::exception& error) {
        reportUnhandledError(QString::fromLocal8Bit(error.what()), QCoreApplication::applicationName());
    }
    return false;
}

} // namespace siops
