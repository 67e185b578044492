#pragma once

#include <QDialog>
#include <QScopeGuard>
#include <QString>
#include <functional>

class QHBoxLayout;
class QIcon;
class QPushButton;
class QShowEvent;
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

// Shows a dialog made on the caller's stack modally, with the window's global pointing at it
// while it is shown; the global is cleared before the dialog goes, so it never points at a
// freed window.
template <class Dialog>
int execShown(Dialog& dialog, Dialog*& global)
{
    global = &dialog;
    const auto forget = qScopeGuard([&global] { global = nullptr; });
    return dialog.exec();
}

// Fills a modal dialog as it is shown (`fill` is its show handler, which reads the database or a
// file). A dialog that could not be filled is of no use: the error is reported, and the dialog
// closes as soon as its showing is done, without asking anything, so that no half-filled dialog
// waits for an answer. Showing it again after a minimize fills nothing anew.
void fillWhenShown(QDialog* dialog, const QShowEvent* event, const std::function<void()>& fill);

} // namespace siops
