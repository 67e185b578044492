#include "dialogs/DialogParts.h"

#include "dialogs/QtMessageService.h"
#include "dialogs/UDMImg.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace siops {

void centreOnScreen(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect available = screen->availableGeometry();
    const QPoint centred = available.center() - window->rect().center();
    // A window larger than the screen (the editor on a small notebook screen) opens with its
    // title bar on the screen, where the user can take it and move it.
    window->move(std::max(centred.x(), available.left()), std::max(centred.y(), available.top()));
}

QPushButton* pictureButton(QWidget* parent, const char* name, const QString& caption, const QIcon& picture)
{
    auto* button = new QPushButton(picture, caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIconSize(picture.availableSizes().value(0, QSize(24, 24)));
    button->setMinimumSize(96, 32);
    button->setAutoDefault(false);
    return button;
}

OkCancelButtons okCancelButtons(QDialog* dialog, const QString& okCaption)
{
    const TDMImg& images = pictures();
    OkCancelButtons buttons{pictureButton(dialog, "btnOk", okCaption, images.ImgCadastro26x26.icon(0)),
                            pictureButton(dialog, "BitBtn1", QStringLiteral("&Cancela"), images.ImgCadastro26x26.icon(2)),
                            new QHBoxLayout};
    buttons.btnOk->setDefault(true);
    buttons.row->addStretch(1);
    buttons.row->addWidget(buttons.btnOk);
    buttons.row->addWidget(buttons.BitBtn1);
    return buttons;
}

void fillWhenShown(QDialog* dialog, const QShowEvent* event, const std::function<void()>& fill)
{
    if (event->spontaneous() || reportingErrors(fill))
        return;
    // The dialog's own reject may ask about its pages first; one never filled holds nothing.
    QMetaObject::invokeMethod(dialog, [dialog] { dialog->QDialog::reject(); }, Qt::QueuedConnection);
}

} // namespace siops
