#pragma once

#include "core/base/MessageService.h"

#include <QString>
#include <functional>
#include <memory>

class QMessageBox;
class QRect;
class QWidget;

namespace siops {

// The message service of the running application: every message becomes a real modal
// QMessageBox. Tests keep the scripted service, so nothing in a test ever waits on a box.
class QtMessageService : public MessageService {
public:
    // applicationTitle captions the plain message dialog and the general error report.
    explicit QtMessageService(QString applicationTitle);

    MessageAnswer show(const Message& message) override;

    // Builds the box that show() runs, without running it.
    std::unique_ptr<QMessageBox> createBox(const Message& message) const;

    const QString& applicationTitle() const { return applicationTitle_; }

private:
    QString captionOf(const Message& message) const;
    static QWidget* parentFor(const Message& message);

    QString applicationTitle_;
};

// Marks the part of a widget that the user reads while a message about it is up (the status
// list of a generation run): a box of the widget's own window that would cover it stands beside
// it instead. `area` gives the part in the widget's coordinates, asked each time a box is about
// to stand. The mark goes with the widget.
void keepInViewOfMessages(QWidget* widget, std::function<QRect()> area);

// Where a box of `window` (its frame on the screen, where Qt put it) stands, on a screen whose
// free part is `screen`. While a part that `window` itself keeps in view is in view (shown, and no
// other modal window stands in front of `window`), a box that would cover it stands beside it,
// level with where it was, to its right when the screen has room there, else to its left; else
// under it, else over it, as far across as it was; where none of these has room, where it is.
// A box of any other window (a dialog opened over `window`), or of none, stands where it is.
QRect boxStandingFor(const QWidget* window, const QRect& box, const QRect& screen);

// An error's text as the general error report shows it: ended with a full stop when its last
// character sorts after the full stop (a letter, a digit, a closing bracket); a text that ends
// in a full stop, an exclamation mark, a comma or a blank is shown as it is.
QString asReported(const QString& text);

// The application's general error report: an error that no handler caught is shown with its
// own text in an error box titled with the application's title; the event loop goes on.
void reportUnhandledError(const QString& text, const QString& applicationTitle);

// Runs what a slot or an event handler does and gives an error it raises to the general error
// report, titled with the application's name (a silent abort cancels quietly). Qt's widgets are
// built without exception support: an exception that left a handler through their frames would
// skip their clean-up and leave them half-changed (a window whose close failed could never be
// closed again). False when the work raised.
bool reportingErrors(const std::function<void()>& work);

// A window's handler that reports its errors, to connect to a widget's signal.
template <typename Window> auto reportingErrors(Window* window, void (Window::*handler)())
{
    return [window, handler] { reportingErrors([window, handler] { (window->*handler)(); }); };
}

} // namespace siops
