#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QWidget>

namespace siops {

// The Tag of a control, kept as the dynamic property "Tag". Controls tagged 99 are left alone
// by the application's focus colouring.
constexpr int kTagLeftAlone = 99;
void setTag(QWidget* widget, int tag);
int tagOf(const QObject* object);

// Paints the focused input control money green while it holds the focus, font unchanged,
// in every window of the application; a control whose Tag is 99 keeps its own colours.
class FocusColor : public QObject {
    Q_OBJECT
public:
    static inline const QColor kMoneyGreen{0xC0, 0xDC, 0xC0};

    explicit FocusColor(QObject* parent = nullptr);

    // Whether a control takes the focus colour: a text, number or choice input not tagged 99.
    static bool paints(const QWidget* widget);

private:
    void focusChanged(QWidget* old, QWidget* now);

    QPointer<QWidget> painted_;
    QPalette savedPalette_;
};

} // namespace siops
