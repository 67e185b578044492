#pragma once

#include <QFont>
#include <QString>

class QLabel;

namespace siops {

// The faces the product family's windows are laid out for, and how they are drawn here.

// Makes Tahoma, Arial and Courier New resolve to faces of the same widths: Wine's Tahoma,
// loaded from its own folder, which the system's font list does not cover, and Liberation's
// Arial and Courier New, named so that the choice does not hang on the order of the system's
// font aliases. Whatever is missing falls back to the system's faces.
void useProductFaces();

// A face drawn from its own screen bitmaps, as the product family's machines draw it. Wine's
// Tahoma carries hand-drawn bitmaps for the screen sizes (8 to 16 pixels) beside its outlines,
// and its bold outlines, smoothed at those sizes, come out with stems of one pixel, as thin as
// the regular face's; its bitmaps, which Qt takes only for text drawn without smoothing, have
// the bold face's double stems. The letters are set on the bitmaps' own whole-pixel widths,
// not on the outlines' fractional ones, which would leave gaps inside words ("OUTR OS").
QFont screenFace(const QString& family, int points, bool bold);

// Gives a one-line label room for the whole of its letters. Qt lays a line of Wine's Tahoma
// out on the ascent of its screen bitmaps, which the accents and tildes of the capitals (Í, Õ,
// Ê) overtop by up to three pixels; a label as tall as the line cuts them off, so "FÍSICA"
// reads "FISICA", and a framed one draws them on its frame. The label's margins take up what
// the letters of the Windows code page, the texts' code page, reach beyond the line, inside
// its frame. Call it after the label's font and frame are set.
void holdWholeLetters(QLabel* label);

} // namespace siops
