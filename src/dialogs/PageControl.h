#pragma once

#include <QTabWidget>
#include <functional>

namespace siops {

// A page control whose window is asked before the user turns to another page: the handler runs
// while the page being left is still the current one, may refuse the change, and may fail with
// an error, which the general error report shows; the page stays unless the handler had already
// let the change go ahead. Changes made by the program through setActivePage are
// not asked about.
class PageControl : public QTabWidget {
    Q_OBJECT
public:
    // index: the page being turned to. Leaving allowChange true lets the change go ahead.
    using Changing = std::function<void(int index, bool& allowChange)>;

    explicit PageControl(QWidget* parent = nullptr);

    void setChangingHandler(Changing handler) { changing_ = std::move(handler); }
    // Makes a page current without asking.
    void setActivePage(int index);
    // Shows or hides a page's tab without asking.
    void setPageTabVisible(int index, bool visible);

private:
    void pageTurned(int index);
    void turnSilently(int index);

    Changing changing_;
    int current_ = -1;
    bool silent_ = false;
};

} // namespace siops
