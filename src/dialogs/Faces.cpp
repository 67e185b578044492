#include "dialogs/Faces.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace siops {

namespace {

// Every letter of the Windows code page that reaches above the capitals or below the line:
// the accented capitals, the cedilla and the descenders.
const QString kTallestLetters = QStringLiteral("ÀÁÂÃÄÅÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝŠŽŸÇçgjpqy");

} // namespace

void useProductFaces()
{
    for (const char* file : {"tahoma.ttf", "tahomabd.ttf"})
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/") + QLatin1String(file));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
}

QFont screenFace(const QString& family, int points, bool bold)
{
    QFont font(family, points);
    font.setBold(bold);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

void holdWholeLetters(QLabel* label)
{
    const QFontMetrics metrics(label->font());
    const QRect ink = metrics.tightBoundingRect(kTallestLetters);
    // The ink's rows run from ink.top() to ink.bottom(), the line's from -ascent to descent - 1.
    const int above = std::max(0, -ink.top() - metrics.ascent());
    const int below = std::max(0, ink.bottom() + 1 - metrics.descent());
    if (label->frameWidth() == 0) {
        label->setContentsMargins(0, above, 0, below);
        return;
    }
    // A frame hugs the label's contents: the room goes inside it, in the label's margin, which
    // is as wide on every side.
    label->setMargin(std::max(above, below));
}

} // namespace siops
