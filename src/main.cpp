// The module's entry point: the product family's main module starts it with the launch token
// and the user's name on the command line.
#include "app/ScreenConnection.h"
#include "app/SiopsApplication.h"
#include "app/UPrincipalSIOPS.h"
#include "core/Routines.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "data/Udm.h"
#include "dialogs/QtMessageService.h"
#include "dialogs/UDMImg.h"
#include "relationship/URelacionar.h"
#include "generation/UGeraAnual.h"
#include "generation/UGeraBimestral.h"

#include <QCoreApplication>
#include <memory>

using namespace siops;

namespace {

// Ends the module once control is back in the event loop, as the product family's modules do.
void requestTermination()
{
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

StartupContext processContext()
{
    StartupContext context;
    context.arguments = QCoreApplication::arguments();
    context.executablePath = QCoreApplication::applicationFilePath();
    context.version = RETORNA_VERSAO_SISTEMA();
    context.readCliente = [] { return readCliente(dm->qrCliente); };
    return context;
}

// The data module, whose creation connects to the current exercise's database. Null when the
// module cannot go on: the data module or the error report has already told the user why.
std::unique_ptr<Tdm> createDataModule()
{
    try {
        auto dataModule = std::make_unique<Tdm>(requestTermination);
        if (dataModule->terminationRequested())
            return nullptr;
        return dataModule;
    } catch (const Error& error) {
        reportUnhandledError(error.text(), kApplicationTitle);
        return nullptr;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    ScreenConnection screen;
    SiopsApplication application(argc, argv);
    screen.made();
    // A request of the system to end the module (logout, Ctrl+C) ends it as "Sair" does. One
    // that comes during the start-up also closes the message the start-up may be showing, and
    // the module ends before its window opens.
    bool endRequested = false;
    application.catchTerminationSignals();
    QObject::connect(&application, &SiopsApplication::terminationSignalled, &application, [&endRequested] {
        endRequested = true;
        QCoreApplication::exit(0);
        requestTermination();
    });
    QtMessageService messageService(kApplicationTitle);
    setMessageService(&messageService);

    std::unique_ptr<Tdm> dataModule = createDataModule();
    if (dataModule == nullptr || endRequested) {
        dataModule.reset();
        setMessageService(nullptr);
        return endRequested ? 0 : 1;
    }
    dm = dataModule.get();

    auto images = std::make_unique<TDMImg>();
    DMImg = images.get();

    int result = 0;
    {
        TfrmPrincipalSIOPS mainWindow(processContext());
        frmPrincipalSIOPS = &mainWindow;
        QObject::connect(&mainWindow, &TfrmPrincipalSIOPS::terminationRequested, &application, &requestTermination);
        mainWindow.setRelacionarOpener(
            [&mainWindow](const RelacionarKind& kind) { openRelacionar(*dm, kind, &mainWindow); });
        mainWindow.setGenerationWindowFactory(GenerationKind::Anual, [] { return new TfrmGerarAnual(*dm); });
        mainWindow.setGenerationWindowFactory(GenerationKind::Bimestral, [] { return new TfrmGerarBimestral(*dm); });
        mainWindow.setBusyCheck(&GenerationRun::anyInProgress);
        mainWindow.show();
        result = SiopsApplication::exec();
    }

    // Destroying the data module disconnects both exercises.
    DMImg = nullptr;
    images.reset();
    dm = nullptr;
    dataModule.reset();
    setMessageService(nullptr);
    return result;
}
