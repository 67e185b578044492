#include "dialogs/PageControl.h"

#include "dialogs/QtMessageService.h"

#include <QScopeGuard>

namespace siops {

PageControl::PageControl(QWidget* parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, &PageControl::pageTurned);
}

void PageControl::setActivePage(int index)
{
    turnSilently(index);
}

void PageControl::setPageTabVisible(int index, bool visible)
{
    silent_ = true;
    const auto done = qScopeGuard([this] {
        silent_ = false;
        current_ = currentIndex();
    });
    setTabVisible(index, visible);
}

void PageControl::turnSilently(int index)
{
    silent_ = true;
    const auto done = qScopeGuard([this] { silent_ = false; });
    setCurrentIndex(index);
    current_ = currentIndex();
}

// The tab widget has already switched when it tells of the change: the page being left is made
// current again while the handler decides, and the change is made again once allowed.
void PageControl::pageTurned(int index)
{
    if (silent_)
        return;
    if (!changing_ || current_ < 0 || index < 0) {
        current_ = index;
        return;
    }
    turnSilently(current_);
    bool allowChange = true;
    reportingErrors([&] { changing_(index, allowChange); });
    if (allowChange)
        turnSilently(index);
}

} // namespace siops
