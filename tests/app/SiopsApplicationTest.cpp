#include "app/ScreenConnection.h"
#include "app/SiopsApplication.h"

#include "builder/DemoInstallation.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QPushButton>
#include <QFile>
#include <QIcon>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <thread>

using namespace siops;

namespace {

TEST(SiopsApplicationTest, EveryWindowCarriesTheModulesIcon)
{
    int argc = 1;
    char name[] = "SIOPS_QORA8";
    char* argv[] = {name, nullptr};
    const SiopsApplication application(argc, argv);
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 32, 48})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
}

// The module speaks Portuguese only: Qt's dialogs and standard buttons too, whatever the
// locale it was started in.
TEST(SiopsApplicationTest, QtsOwnTextsArePortuguese)
{
    int argc = 1;
    char name[] = "SIOPS_QORA8";
    char* argv[] = {name, nullptr};
    const SiopsApplication application(argc, argv);
    EXPECT_EQ(QFileDialog::tr("Look in:"), QStringLiteral("Procurar em:"));
    const QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
}

// The windows are laid out to the pixel for these families; each comes as a face with the
// same widths, so that no column title, code or caption is cut. (Debian has no face with
// Verdana's widths; the status list's Verdana stays the system's sans-serif face.)
TEST(SiopsApplicationTest, TheWindowsFontsResolveToFacesOfTheSameWidths)
{
    int argc = 1;
    char name[] = "SIOPS_QORA8";
    char* argv[] = {name, nullptr};
    const SiopsApplication application(argc, argv);
    const struct {
        const char* family;
        const char* face;
    } cases[] = {{"Tahoma", "Tahoma"}, {"Arial", "Liberation Sans"}, {"Courier New", "Liberation Mono"}};
    for (const auto& c : cases) {
        for (const bool bold : {false, true}) {
            QFont font(QLatin1String(c.family), 8);
            font.setBold(bold);
            EXPECT_EQ(QFontInfo(font).family(), QLatin1String(c.face)) << c.family << (bold ? " bold" : "");
        }
    }
}

// Started where no screen can be opened, the module says so in Portuguese and ends with an
// error code, neither in the platform's English nor with an abort.
TEST(SiopsApplicationTest, WithoutAScreenSaysSoInPortugueseAndEndsWithAnErrorCode)
{
    const struct {
        const char* name;
        const char* display; // nullptr: no DISPLAY at all
    } cases[] = {{"no display", nullptr}, {"a display nobody serves", ":4093"}};
    for (const auto& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(variable));
        if (c.display != nullptr)
            environment.insert(QStringLiteral("DISPLAY"), QLatin1String(c.display));
        QProcess module;
        module.setProcessEnvironment(environment);
        module.start(QStringLiteral(SIOPS_MODULE_EXECUTABLE), {QStringLiteral("Q8"), QStringLiteral("teste")});
        ASSERT_TRUE(module.waitForFinished(30000)) << c.name;
        EXPECT_EQ(module.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(module.exitCode(), 1) << c.name;
        const QString said = QString::fromUtf8(module.readAllStandardError());
        EXPECT_EQ(said, QString::fromUtf8(kNoScreenMessage)) << c.name;
    }
}

// The module as the product family's main module starts it, on an installation of its own:
// "QORA.INI" is read beside the executable, so the executable is copied there.
struct SignalCase {
    int signal;
    bool settled; // the window open and idle, rather than the module still starting
};

std::string caseName(const SignalCase& c)
{
    return std::string(c.signal == SIGTERM ? "SIGTERM" : "SIGINT") + (c.settled ? "WithTheWindowOpen" : "WhileStarting");
}

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << caseName(c);
}

class RunningModule : public testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        fixture::createDemoInstallation(folder_.path(), 2014);
        executable_ = folder_.filePath(QStringLiteral("SIOPS_QORA8"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(SIOPS_MODULE_EXECUTABLE), executable_));
    }

    void TearDown() override
    {
        if (module_.state() != QProcess::NotRunning) {
            module_.kill();
            module_.waitForFinished();
        }
    }

    // True once the module holds the current exercise's database open, that is once the engine
    // has attached it and put its own signal handlers in place.
    bool currentExerciseAttached() const
    {
        const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(module_.processId()));
        for (const QFileInfo& descriptor : descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (descriptor.symLinkTarget().endsWith(QStringLiteral("QORA2014.FDB")))
                return true;
        return false;
    }

    QTemporaryDir folder_;
    QString executable_;
    QProcess module_;
};

// The session ends (logout) or the user presses Ctrl+C: the module ends at once and in order,
// closing its databases, as when "Sair" is clicked.
TEST_P(RunningModule, EndsCleanlyOnTheSystemsRequest)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    module_.setProcessEnvironment(environment);
    module_.setProcessChannelMode(QProcess::ForwardedChannels);
    module_.start(executable_, {QStringLiteral("Q8"), QStringLiteral("teste")});
    ASSERT_TRUE(module_.waitForStarted());

    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!currentExerciseAttached() && module_.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(currentExerciseAttached()) << "the module never opened its database";

    const auto pid = pid_t(module_.processId());
    if (GetParam().settled) {
        std::this_thread::sleep_for(2s);
        ::kill(pid, GetParam().signal);
        module_.waitForFinished(30000);
    } else {
        // Repeated at once, as an impatient user does, while the module is still starting.
        const auto signalled = std::chrono::steady_clock::now();
        while (!module_.waitForFinished(100) && std::chrono::steady_clock::now() < signalled + 30s)
            ::kill(pid, GetParam().signal);
    }
    ASSERT_EQ(module_.state(), QProcess::NotRunning) << "the module went on running";
    EXPECT_EQ(module_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(module_.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, RunningModule,
                         testing::Values(SignalCase{SIGTERM, true}, SignalCase{SIGINT, true},
                                         SignalCase{SIGTERM, false}, SignalCase{SIGINT, false}),
                         [](const testing::TestParamInfo<SignalCase>& info) { return caseName(info.param); });

} // namespace
