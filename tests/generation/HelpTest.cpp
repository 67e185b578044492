#include "Screens.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "dialogs/QtMessageService.h"
#include "generation/UHelp.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace siops;

namespace {

// The share of the picture's pixels in the red of the version's mark.
double redShare(const QImage& image, const QRect& area)
{
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            red += colour.red() > 200 && colour.green() < 60 && colour.blue() < 60;
        }
    return double(red) / (area.width() * area.height());
}

} // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    void windowHoldsThePictureAlone()
    {
        TfrmHelp help;
        QCOMPARE(help.windowTitle(), QStringLiteral("Ajuda"));
        QCOMPARE(help.size(), QSize(570, 144));
        QCOMPARE(help.minimumSize(), help.maximumSize());
        const Qt::WindowFlags flags = help.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
        QCOMPARE(help.Image1->objectName(), QStringLiteral("Image1"));
        QCOMPARE(help.Image1->geometry(), QRect(8, 8, 555, 129));
        QCOMPARE(help.Image1->pixmap().size(), QSize(555, 129));
        QCOMPARE(help.findChildren<QWidget*>().size(), 1);
    }

    // The title bar sits across the top and the red arrow rises from below it.
    void pictureMarksTheVersionInRed()
    {
        const QImage picture = collectorVersionPicture().toImage();
        QCOMPARE(picture.size(), QSize(555, 129));
        QVERIFY(redShare(picture, QRect(0, 90, 555, 30)) > 0.005);
        const QColor titleBar = picture.pixelColor(200, 3);
        QVERIFY(titleBar.blue() > 150 && titleBar.red() < 120);
    }

    // Opened modally over a window, centred on it, and freed when its close box closes it; the
    // window underneath keeps what it shows.
    void opensModallyCentredAndIsFreedWhenClosed()
    {
        QMainWindow main;
        auto* value = new QLabel(QStringLiteral("3.1.0.2"), &main);
        main.setCentralWidget(value);
        main.setGeometry(100, 100, 900, 600);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QPoint centre;
        bool modal = false;
        QTimer::singleShot(0, [&] {
            QVERIFY(frmHelp != nullptr);
            modal = frmHelp->isModal() && QApplication::activeModalWidget() == frmHelp;
            centre = frmHelp->frameGeometry().center();
            saveScreen(*frmHelp, QStringLiteral("help"));
            frmHelp->close();
        });
        showHelp(&main);
        QVERIFY(modal);
        QVERIFY(frmHelp == nullptr);
        // Centred within what the platform's guess of the window decorations shifts it by.
        QVERIFY2((centre - main.frameGeometry().center()).manhattanLength() < 64,
                 qPrintable(QStringLiteral("%1,%2 against %3,%4").arg(centre.x()).arg(centre.y())
                                .arg(main.frameGeometry().center().x()).arg(main.frameGeometry().center().y())));
        QCOMPARE(value->text(), QStringLiteral("3.1.0.2"));
    }

    // A handler that fails while the help is up (each of the module's handlers reports its own
    // error) is reported through the general error report; the help stays up until its close box
    // closes it, and is then freed with its global.
    void anErrorWhileShownIsReportedAndTheWindowFreedWhenClosed()
    {
        ScopedScriptedMessages messages;
        QPointer<TfrmHelp> shown;
        bool upAfterTheError = false;
        QTimer::singleShot(0, [&] {
            shown = frmHelp;
            reportingErrors([] { throw Error(QStringLiteral("falha")); });
            upAfterTheError = shown != nullptr && shown->isVisible() && QApplication::activeModalWidget() == shown;
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        showHelp();
        QVERIFY(upAfterTheError);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("falha.")});
        QCOMPARE(messages.shown().front().icon, MessageIcon::Error);
        QCOMPARE(messages.shown().front().caption, QCoreApplication::applicationName());
        QVERIFY(frmHelp == nullptr);
        QVERIFY(shown.isNull());
    }
};

QTEST_MAIN(HelpTest)
#include "HelpTest.moc"
