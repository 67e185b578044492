/*
 * Gives the focused input control a money-green base colour and puts its earlier palette back when
 * the focus moves on. The constructor connects focusChanged to the application's focus signal.
 * paints decides which widgets qualify. painted_ and savedPalette_ hold the one control painted at
 * a time and its palette from before.
 */
#include "dialogs/FocusColor.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace siops {

void setTag(QWidget* widget, int tag)
{
    widget->setProperty("Tag", tag);
}

int tagOf(const QObject* object)
{
    // A null object, or one without the property, reads as tag 0, so untagged controls are
    // painted.
    return object != nullptr ? object->property("Tag").toInt() : 0;
}

FocusColor::FocusColor(QObject* parent) : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this, &FocusColor::focusChanged);
}

bool FocusColor::paints(const QWidget* widget)
{
    if (widget == nullptr || tagOf(widget) == kTagLeftAlone)
        return false;
    // The line edit inside a spin box or an editable combo box belongs to its owner.
    if (const QWidget* owner = widget->parentWidget();
        qobject_cast<const QLineEdit*>(widget) != nullptr && owner != nullptr &&
        (qobject_cast<const QAbstractSpinBox*>(owner) != nullptr || qobject_cast<const QComboBox*>(owner) != nullptr))
        return tagOf(owner) != kTagLeftAlone;
    return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr || qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

void FocusColor::focusChanged(QWidget* /*old*/, QWidget* now)
{
    // The restore comes first, whatever takes the focus next. painted_ is a QPointer, so a control
    // deleted while focused reads null and is skipped.
    if (painted_ != nullptr)
        painted_->setPalette(savedPalette_);
    painted_ = nullptr;
    if (!paints(now))
        return;
    painted_ = now;
    // The palette is saved before the green goes on, so restoring it gives back the colours the
    // control had set for itself.
    savedPalette_ = now->palette();
    QPalette focused = savedPalette_;
    focused.setColor(QPalette::Base, kMoneyGreen);
    now->setPalette(focused);
}

} // namespace siops
