#pragma once

#include <QApplication>
#include <QString>

class QSocketNotifier;

namespace siops {

// The title under which the module presents itself: its plain messages and error reports.
inline const QString kApplicationTitle = QStringLiteral("Gerador de Arquivos - SIOPS");

// The module's application object. An error that no handler of a window caught reaches the
// application's general error report, an error box titled with the application's title, and
// the event loop goes on. The silent abort that reaches the loop is not reported.
class SiopsApplication : public QApplication {
    Q_OBJECT
public:
    SiopsApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Makes SIGTERM and SIGINT (the session's logout, Ctrl+C in a terminal) arrive as
    // terminationSignalled in the event loop. The connection layer keeps these handlers in place
    // when the embedded database engine opens a database.
    void catchTerminationSignals();

signals:
    // SIGTERM or SIGINT reached the process; emitted from the event loop.
    void terminationSignalled();

private:
    QSocketNotifier* signalNotifier_ = nullptr;
};

} // namespace siops
