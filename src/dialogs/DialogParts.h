#pragma once

#include <QString>

class QDialog;
class QHBoxLayout;
class QIcon;
class QPushButton;
class QWidget;

namespace siops {

// Pieces that the product family's dialogs share.

// Places a window in the middle of the primary screen, as the dialogs open; a window larger
// than the screen keeps its top left corner, and so its title bar, on the screen.
void centreOnScreen(QWidget* window);

// A push button with a picture beside its caption, named for tests and tools.
QPushButton* pictureButton(QWidget* parent, const char* name, const QString& caption, const QIcon& picture);

// The confirm and cancel pair at the foot of the product family's dialogs: `btnOk` with the
// given caption and the confirm picture, `BitBtn1` "&Cancela" with the cancel picture, both
// pushed to the right of their row. The confirm button is the default one.
struct OkCancelButtons {
    QPushButton* btnOk;
    QPushButton* BitBtn1;
    QHBoxLayout* row;
};
OkCancelButtons okCancelButtons(QDialog* dialog, const QString& okCaption);

} // namespace siops
