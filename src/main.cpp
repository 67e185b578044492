// The module's entry point: the product family's main module starts it with the launch token
// and the user's name on the command line.
#include "app/SiopsApplication.h"
#include "app/UPrincipalSIOPS.h"
#include "core/base/MessageService.h"
#include "dialogs/QtMessageService.h"
#include "dialogs/UDMImg.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace siops;

namespace {

StartupContext processContext()
{
    StartupContext context;
    context.arguments = QCoreApplication::arguments();
    context.executablePath = QCoreApplication::applicationFilePath();
    context.version = QCoreApplication::applicationVersion();
    context.readCliente = [] { return ClienteInfo{}; };
    return context;
}

} // namespace

int main(int argc, char* argv[])
{
    SiopsApplication application(argc, argv);
    QtMessageService messageService(kApplicationTitle);
    setMessageService(&messageService);

    TDMImg images;
    DMImg = &images;

    TfrmPrincipalSIOPS mainWindow(processContext());
    frmPrincipalSIOPS = &mainWindow;
    QObject::connect(&mainWindow, &TfrmPrincipalSIOPS::terminationRequested, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    mainWindow.show();
    const int result = SiopsApplication::exec();

    DMImg = nullptr;
    setMessageService(nullptr);
    return result;
}
