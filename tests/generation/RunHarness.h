#pragma once

// What the generation tests share: a local installation with the fixture databases and code
// lists, and a view that records what a run shows.

#include "ScratchInstallation.h"
#include "core/RegionalSettings.h"
#include "core/base/MessageService.h"
#include "generation/logic/GenerationRun.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace siops::testing {

// The window's two gauges, as the recording view keeps them.
enum class Gauge { Parte, Todos };

// The view of a run without widgets: what the run says, in order, as lines of text, and the
// gauges as the window would show them.
class RecordingView : public GenerationView {
public:
    void runStarted() override;
    void displayCleared() override;
    void passStarted(const QString& caption, int rows) override;
    void rowDone(int done, int rows) override;
    void passEnded(const QString& caption, PassStatus status, int rows, int passesDone, int passes) override;
    void refused(RunControl control) override;
    void processMessages() override;
    void whileWaiting(const std::function<void()>& work) override;
    void flagFileNotWritten(int items) override;
    void runEnded() override;

    // The status items as the window writes them ("2|caption|0|0" when a pass starts,
    // "1|caption|rows|0" when it ends), the focus calls ("focus edIBGE"), the red flags of a
    // file not written ("flag 2") and the others.
    QStringList calls;
    QStringList statusCalls() const;
    int maximum[2] = {0, 0};
    int progress[2] = {0, 0};
    bool running = false;
    // Runs at every turn of the event loop the run allows (tests that act in the middle of a run).
    std::function<void()> onMessages;
};

// The regional settings of a Brazilian workstation: "," for decimals, "." for thousands and the
// short date format "dd/mm/yyyy" that the generation windows set.
RegionalSettings brazilianSettings();

// A local installation of the exercise `year` with the fixture databases of the years asked
// for, the sample code lists in its auxiliary-tables folder and an empty output folder, under
// Brazilian regional settings and scripted messages.
class GenerationInstallation {
public:
    GenerationInstallation(int year, std::initializer_list<int> databases);
    ~GenerationInstallation();

    QString dataFolder() const;   // RETORNA_CAMINHO("D")
    QString tabdefFolder() const; // RETORNA_CAMINHO("TD")
    QString outputFolder() const; // an empty folder for the collector files
    QString databasePath(int year) const { return installation.databasePath(year); }
    void setConfiguredYear(const QString& ano);

    ScratchInstallation installation;
    ScopedScriptedMessages messages;
    ScopedRegionalSettings regional;
};

QByteArray fileBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
// The names of the files in a folder, sorted.
QStringList filesIn(const QString& folder);

} // namespace siops::testing
