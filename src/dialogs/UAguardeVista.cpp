#include "dialogs/UAguardeVista.h"

#include "dialogs/DialogParts.h"
#include "dialogs/FocusColor.h"
#include "dialogs/UDMImg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QWindow>

namespace siops {

QPointer<TfrmAguardeVista> frmAguardeVista;

namespace {

const QColor kTeal(0x00, 0x80, 0x80);
// How long a start waits at most for the windowing system to put the notice on the screen.
constexpr qint64 kMaxExposeWaitMs = 500;

} // namespace

TfrmAguardeVista::TfrmAguardeVista(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      Image1(new QLabel(this)),
      lblCaption(new QLabel(QStringLiteral("Aguarde..."), this)),
      PROGRESS(new QProgressBar(this))
{
    setObjectName(QStringLiteral("frmAguardeVista"));
    setFixedSize(399, 100);
    setModal(false);

    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(2, 2, 96, 96);
    Image1->setPixmap(TDMImg::themePicture(QStringLiteral("appointment-soon"), 96));

    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setGeometry(108, 22, 283, 28);
    lblCaption->setAlignment(Qt::AlignCenter);
    QFont captionFont(QStringLiteral("Tahoma"), 12);
    captionFont.setBold(true);
    lblCaption->setFont(captionFont);
    lblCaption->setStyleSheet(QStringLiteral("color: black; background: transparent;"));

    PROGRESS->setObjectName(QStringLiteral("PROGRESS"));
    PROGRESS->setGeometry(102, 60, 295, 16);
    PROGRESS->setRange(0, 100);
    PROGRESS->setAlignment(Qt::AlignCenter);
    PROGRESS->setStyleSheet(QStringLiteral(
        "QProgressBar { background: #C0DCC0; border: 1px solid #008080; color: white; }"
        "QProgressBar::chunk { background: #008080; }"));
    centreOnScreen(this);
}

TfrmAguardeVista::~TfrmAguardeVista()
{
    // Freeing the shown window hides it first, which gives the cursor back.
    if (cursorSet_)
        FormHide();
}

void TfrmAguardeVista::setMaxValue(int value)
{
    PROGRESS->setMaximum(value);
}

int TfrmAguardeVista::maxValue() const
{
    return PROGRESS->maximum();
}

void TfrmAguardeVista::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmAguardeVista::hideEvent(QHideEvent* event)
{
    FormHide();
    QDialog::hideEvent(event);
}

void TfrmAguardeVista::paintEvent(QPaintEvent* /*event*/)
{
    // The background picture: money green, lighter towards the caption.
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, FocusColor::kMoneyGreen);
    gradient.setColorAt(1, FocusColor::kMoneyGreen.lighter(112));
    painter.fillRect(rect(), gradient);
    painter.setPen(kTeal);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmAguardeVista::FormShow()
{
    if (!cursorSet_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet_ = true;
    }
    if (frmAguardeVista != nullptr && tagOf(frmAguardeVista) == kTagLeftAlone) {
        PROGRESS->hide();
        return;
    }
    PROGRESS->setVisible(maxValue() != 1);
    lblCaption->setText(QStringLiteral("Aguarde..."));
}

void TfrmAguardeVista::FormHide()
{
    if (!cursorSet_)
        return;
    QApplication::restoreOverrideCursor();
    cursorSet_ = false;
}

WaitWindowScope::WaitWindowScope() : workedIn_(QApplication::activeWindow()), window_(new TfrmAguardeVista)
{
    frmAguardeVista = window_;
    window_->setMaxValue(1);
    window_->show();
    showBeforeTheWork();
}

void WaitWindowScope::showBeforeTheWork()
{
    // The windowing system maps and exposes a new window only through the event loop, and the
    // GUI thread is about to block on the work: let it run until the notice is on the screen,
    // without taking the user's input, and draw it there.
    QElapsedTimer waited;
    waited.start();
    while (!window_->windowHandle()->isExposed() && waited.elapsed() < kMaxExposeWaitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    window_->repaint();
}

WaitWindowScope::~WaitWindowScope()
{
    delete window_;
    // The notice took the activation when it came up. Left to the windowing system, it would go
    // wherever the system picks, another program's window even; it goes back to the user's
    // window, and with it the messages that follow the work, which belong to the active window.
    if (workedIn_ != nullptr && workedIn_->isVisible())
        workedIn_->activateWindow();
}

} // namespace siops
