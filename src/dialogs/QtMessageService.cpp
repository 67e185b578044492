#include "dialogs/QtMessageService.h"

#include "core/base/Error.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <utility>

namespace siops {
namespace {

// Between a box moved aside and the part it leaves in view.
constexpr int kBoxGap = 8;
const QString kKeptInViewMark = QStringLiteral("keptInViewOfMessages");

// A widget's mark: the part of it that message boxes leave in view.
class KeptInView : public QObject {
public:
    KeptInView(QWidget* widget, std::function<QRect()> area) : QObject(widget), widget_(widget), area_(std::move(area))
    {
        setObjectName(kKeptInViewMark);
    }

    // The part on the screen, for a box of `window`: nothing unless the widget stands in that
    // window (not in a dialog of it) and is shown.
    QRect onScreenFor(const QWidget* window) const
    {
        if (widget_->window() != window || !widget_->isVisible())
            return {};
        const QRect area = area_();
        return {widget_->mapToGlobal(area.topLeft()), area.size()};
    }

private:
    QWidget* widget_;
    std::function<QRect()> area_;
};

// A modal window other than `window` is up: it stands in front of `window` and of all it shows.
// (A box enters the modal windows only once it is on the screen, after its show event.)
bool behindAModalWindow(const QWidget* window)
{
    const QWidget* front = QApplication::activeModalWidget();
    return front != nullptr && front != window;
}

// The parts that `window` keeps in view of its own boxes, on the screen; none while a modal
// window stands in front of it.
QList<QRect> keptInViewOf(const QWidget* window)
{
    QList<QRect> parts;
    if (window == nullptr || behindAModalWindow(window))
        return parts;
    for (const QObject* mark : window->findChildren<QObject*>(kKeptInViewMark))
        if (const auto* kept = dynamic_cast<const KeptInView*>(mark))
            if (const QRect part = kept->onScreenFor(window); !part.isEmpty())
                parts << part;
    return parts;
}

// Where a box stands to leave `kept` in view, on a screen whose free part is `screen`: where it
// is, when it does not cover it, else beside it as boxStandingFor tells.
QRect boxClearOf(const QRect& box, const QRect& kept, const QRect& screen)
{
    if (!box.intersects(kept))
        return box;
    QRect right = box;
    right.moveLeft(kept.right() + 1 + kBoxGap);
    QRect left = box;
    left.moveRight(kept.left() - 1 - kBoxGap);
    QRect under = box;
    under.moveTop(kept.bottom() + 1 + kBoxGap);
    QRect over = box;
    over.moveBottom(kept.top() - 1 - kBoxGap);
    for (const QRect& beside : {right, left, under, over})
        if (screen.contains(beside))
            return beside;
    return box;
}

// A message box that, once it knows its size and where it would stand, moves clear of what
// its own window keeps in view.
class ClearStandingBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
        const QRect placed = boxStandingFor(owner, frameGeometry(), screen()->availableGeometry());
        if (placed.topLeft() != frameGeometry().topLeft())
            move(placed.topLeft());
    }
};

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
    auto box = std::make_unique<ClearStandingBox>(parentFor(message));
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

void keepInViewOfMessages(QWidget* widget, std::function<QRect()> area)
{
    new KeptInView(widget, std::move(area));
}

QRect boxStandingFor(const QWidget* window, const QRect& box, const QRect& screen)
{
    QRect placed = box;
    for (const QRect& kept : keptInViewOf(window))
        placed = boxClearOf(placed, kept, screen);
    return placed;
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
