#include "app/ScreenConnection.h"
#include "app/SiopsApplication.h"

#include "builder/DemoInstallation.h"
#include "core/dataset/DataSet.h"
#include "dialogs/DataGrid.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyleOptionHeader>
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

// The module's application object, as the module makes it at its start.
class SiopsApplicationTest : public testing::Test {
    int argc_ = 1;
    char name_[12] = "SIOPS_QORA8";
    char* argv_[2] = {name_, nullptr};
    SiopsApplication application_{argc_, argv_};
};

TEST_F(SiopsApplicationTest, EveryWindowCarriesTheModulesIcon)
{
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 32, 48})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
}

// The module speaks Portuguese only: Qt's dialogs and standard buttons too, whatever the
// locale it was started in.
TEST_F(SiopsApplicationTest, QtsOwnTextsArePortuguese)
{
    EXPECT_EQ(QFileDialog::tr("Look in:"), QStringLiteral("Procurar em:"));
    const QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
}

// The windows are laid out to the pixel for these families; each comes as a face with the
// same widths, so that no column title, code or caption is cut. (Debian has no face with
// Verdana's widths; the status list's Verdana stays the system's sans-serif face.)
TEST_F(SiopsApplicationTest, TheWindowsFontsResolveToFacesOfTheSameWidths)
{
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

// A grid header that tells the room its style leaves for a title inside a section.
class TitleProbe : public QHeaderView {
public:
    TitleProbe() : QHeaderView(Qt::Horizontal) {}

    int room(int section) const
    {
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = QRect(0, 0, sectionSize(section), sizeHint().height());
        option.section = section;
        return style()->subElementRect(QStyle::SE_HeaderLabel, &option, this).width();
    }
};

// The relationship pages' titles and codes as wide as their columns show whole: "FICHA" in
// its 41 pixels, bold, and a deduction account's 14-digit code in the 88 of "CÓDIGO".
TEST_F(SiopsApplicationTest, GridTitlesAndCodesAsWideAsTheirColumnsShowWhole)
{
    DataSet rows;
    rows.setFields({FieldDef::integer("FICHA")});
    rows.createDataSet();
    DataGrid grid;
    auto* titles = new TitleProbe;
    grid.setHorizontalHeader(titles);
    grid.setDataSet(rows, {{"FICHA", QStringLiteral("FICHA"), 41}});
    grid.setTitleColors(Qt::white, Qt::gray, Qt::darkGray, Qt::black);
    titles->ensurePolished();
    QFont bold = QApplication::font();
    bold.setBold(true);
    EXPECT_LE(QFontMetrics(bold).horizontalAdvance(QStringLiteral("FICHA")), titles->room(0));

    const QString code = QStringLiteral("95101721010200");
    EXPECT_LE(QFontMetrics(QApplication::font()).horizontalAdvance(code), cellTextRect(QRect(0, 0, 88, 18)).width());
}

// Started where no screen can be opened, the module says so in Portuguese and ends with an
// error code, neither in the platform's English nor with an abort.
TEST_F(SiopsApplicationTest, WithoutAScreenSaysSoInPortugueseAndEndsWithAnErrorCode)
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
