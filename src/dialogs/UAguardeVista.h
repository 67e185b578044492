#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;

namespace siops {

// The wait notice shown around long database work: a borderless money-green box reading
// "Aguarde..." with the database-wait cursor for as long as it is shown. Its gauge PROGRESS is
// shown only when its maximum is not 1; every caller sets 1, so callers see the notice alone.
class TfrmAguardeVista : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAguardeVista(QWidget* parent = nullptr);
    ~TfrmAguardeVista() override;

    QLabel* Image1;      // the picture at the left edge
    QLabel* lblCaption;
    QProgressBar* PROGRESS;

    // The gauge's maximum: the value that decides whether the gauge is shown.
    void setMaxValue(int value);
    int maxValue() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FormShow();
    void FormHide();

    bool cursorSet_ = false;
};

// The last wait window created; the next use creates a new one. It reads null once that
// window is freed, so a stale pointer can never be followed.
extern QPointer<TfrmAguardeVista> frmAguardeVista;

// Shows a fresh wait window for the lifetime of a scope of work and frees it on the way out,
// whether the work ends normally or with an error, so the cursor always comes back, and so
// does the activation, to the window the user worked in.
class WaitWindowScope {
public:
    WaitWindowScope();
    ~WaitWindowScope();
    WaitWindowScope(const WaitWindowScope&) = delete;
    WaitWindowScope& operator=(const WaitWindowScope&) = delete;

    TfrmAguardeVista& window() { return *window_; }

private:
    void showBeforeTheWork();

    QPointer<QWidget> workedIn_; // the window active before the notice came up
    TfrmAguardeVista* window_;
};

} // namespace siops
