#pragma once

// What the generation tests share: a local installation with the fixture databases and code
// lists, and a view that records what a run shows.

#include "ScratchInstallation.h"
#include "core/RegionalSettings.h"
#include "core/base/MessageService.h"
#include "generation/GeracaoRun.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace siops::testing {

// The view of a run without widgets: every call it receives, in order, as a line of text.
class RecordingView : public GenerationView {
public:
    void ESCREVE_ESTATUS(const QString& arq, const QString& condicao, int quantasLin, int erros) override;
    void setStatusCaption(const QString& caption) override;
    void setGaugeMaximum(Gauge gauge, int maximum) override;
    void setGaugeProgress(Gauge gauge, int progress) override;
    void repaint() override {}
    void processMessages() override;
    void clearRunDisplay() override;
    void focusControl(RunControl control) override;
    void setRunning(bool running) override;
    void whileWaiting(const std::function<void()>& work) override;
    void flagFileNotWritten(int items) override;

    // The status calls ("2|caption|0|0"), the focus calls ("focus edIBGE"), the red flags of a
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
