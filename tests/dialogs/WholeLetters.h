#pragma once

// Whether a one-line label shows the whole of its letters: the accents and tildes of the
// capitals too, which a label as tall as the line of Wine's Tahoma cuts off or draws on its
// frame. What a label shows inside its frame is counted against the same line set with room
// above and below.

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <cstdlib>

namespace siops::testing {

// The pixels of a picture that belong to its letters (nearer the letters' colour than the
// background's).
inline int inkOf(const QImage& picture, const QColor& letters, const QColor& background)
{
    const auto distance = [](QRgb pixel, const QColor& colour) {
        return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green())
               + std::abs(qBlue(pixel) - colour.blue());
    };
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (const QRgb pixel = picture.pixel(x, y); distance(pixel, letters) < distance(pixel, background))
                ++ink;
    return ink;
}

inline QColor lettersOf(const QLabel& label)
{
    return label.palette().color(label.foregroundRole());
}

inline QColor backgroundOf(const QLabel& label)
{
    return label.palette().color(label.backgroundRole());
}

// Where the label sets its line: inside its frame and its margin.
inline QRect textArea(const QLabel& label)
{
    const int margin = label.margin();
    return label.contentsRect().adjusted(margin, margin, -margin, -margin);
}

// The ink of the label's letters as the user sees them: inside its frame, on the widget that
// carries it.
inline int shownInk(const QLabel& label)
{
    const int frame = label.frameWidth();
    const QRect inside = label.geometry().adjusted(frame, frame, -frame, -frame);
    return inkOf(label.parentWidget()->grab(inside).toImage(), lettersOf(label), backgroundOf(label));
}

// The ink of the label's line set as the label sets it, in its colours and in this font, with
// room above and below, so that nothing of it is cut: as wide as the label's line, so that the
// letters fall on the same fractions of a pixel, and taller by whole pixels on both sides, so
// that a centred line moves down by whole pixels.
inline int wholeInk(const QLabel& label, const QFont& font)
{
    const int room = 2 * QFontMetrics(font).height();
    const QRect line = textArea(label);
    QImage picture(line.width() + 20, line.height() + 2 * room, QImage::Format_RGB32);
    picture.fill(backgroundOf(label));
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(lettersOf(label));
    painter.drawText(QRect(10, 0, line.width(), picture.height()), int(label.alignment()), label.text());
    painter.end();
    return inkOf(picture, lettersOf(label), backgroundOf(label));
}

} // namespace siops::testing
