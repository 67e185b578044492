#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "dialogs/DialogParts.h"
#include "dialogs/FocusColor.h"
#include "dialogs/QtMessageService.h"
#include "dialogs/UAguardeVista.h"
#include "dialogs/UDMImg.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace siops;

namespace {

// Ends every dialog on the screen without an answer, whatever keeps it up.
void endEveryDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog->isVisible())
            dialog->done(0);
}

// A box about to stand beside a window that keeps a part in view: whose box it is, and where
// that part is.
enum class KeptScene {
    BoxOfTheWindow,              // the window's own box, the part in view
    BoxOfADialogInFront,         // the box of a modal dialog opened over the window
    BoxOfTheWindowBehindADialog, // the window's own box, while a modal dialog stands in front
    PartHidden,                  // the window's own box, the part not shown
    PartInADialogOfTheWindow,    // the window's own box, the part standing in a dialog it opened
};

} // namespace

class SharedGuiTest : public QObject {
    Q_OBJECT
private slots:
    void messageBoxesAreFramedByStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("boxIcon");
        QTest::newRow("box") << int(MessageStyle::Box) << int(MessageIcon::Error) << "Atenção" << int(QMessageBox::Critical);
        QTest::newRow("information") << int(MessageStyle::Dialog) << int(MessageIcon::Information) << "Informação"
                                     << int(QMessageBox::Information);
        QTest::newRow("warning") << int(MessageStyle::Dialog) << int(MessageIcon::Warning) << "Aviso"
                                 << int(QMessageBox::Warning);
        QTest::newRow("plain") << int(MessageStyle::Plain) << int(MessageIcon::None) << "Gerador de Arquivos - SIOPS"
                               << int(QMessageBox::NoIcon);
    }
    void messageBoxesAreFramedByStyle()
    {
        QFETCH(int, style);
        QFETCH(int, icon);
        QFETCH(QString, caption);
        QFETCH(int, boxIcon);
        const QtMessageService service(QStringLiteral("Gerador de Arquivos - SIOPS"));
        Message message{QStringLiteral("Atenção"), QStringLiteral("Texto"), MessageIcon(icon)};
        message.style = MessageStyle(style);
        const auto box = service.createBox(message);
        QCOMPARE(box->windowTitle(), caption);
        QCOMPARE(int(box->icon()), boxIcon);
        QCOMPARE(box->text(), QStringLiteral("Texto"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->buttons().size(), 1);
    }

    void questionsOfferYesAndNo()
    {
        const QtMessageService service(QStringLiteral("Gerador de Arquivos - SIOPS"));
        const auto box = service.createBox(
            {QStringLiteral("Confirma"), QStringLiteral("Salvar?"), MessageIcon::Question, MessageButtons::YesNo});
        QCOMPARE(box->buttons().size(), 2);
        QVERIFY(box->findChild<QPushButton*>(QStringLiteral("btnYes")) != nullptr);
        QVERIFY(box->findChild<QPushButton*>(QStringLiteral("btnNo")) != nullptr);
    }

    // Esc and the box's own close button never answer a question: it stays until Sim or Não is
    // pressed. A box that goes away without either gave no answer at all.
    void questionsAreAnsweredOnlyByTheirButtons_data()
    {
        QTest::addColumn<QString>("button"); // pressed after Esc and the close button; none: the box is ended
        QTest::addColumn<int>("answer");
        QTest::newRow("Sim") << "btnYes" << int(MessageAnswer::Yes);
        QTest::newRow("Não") << "btnNo" << int(MessageAnswer::No);
        QTest::newRow("no button") << QString() << int(MessageAnswer::None);
    }
    void questionsAreAnsweredOnlyByTheirButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, answer);
        QtMessageService service(QStringLiteral("Gerador de Arquivos - SIOPS"));
        bool boxShown = false;
        bool stayedAfterEsc = false;
        bool stayedAfterClose = false;
        // The checks wait for the box outside it: a box that never came up must fail the test,
        // not leave it waiting on a box nobody answers.
        QTimer answering;
        answering.setSingleShot(true);
        connect(&answering, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QPushButton* pressed = box != nullptr && !button.isEmpty() ? box->findChild<QPushButton*>(button) : nullptr;
            if (box == nullptr || (pressed == nullptr && !button.isEmpty())) {
                endEveryDialog();
                return;
            }
            boxShown = true;
            QTest::keyClick(box, Qt::Key_Escape);
            stayedAfterEsc = box->isVisible();
            stayedAfterClose = !box->close() && box->isVisible();
            if (pressed != nullptr)
                pressed->click();
            else
                box->done(0);
        });
        answering.start(0);
        const MessageAnswer given = service.show({QStringLiteral("Atenção"), QStringLiteral("Salvar?"),
                                                  MessageIcon::Question, MessageButtons::YesNo});
        QVERIFY2(boxShown, qPrintable(QStringLiteral("no question box with the button \"%1\" came up").arg(button)));
        QVERIFY(stayedAfterEsc);
        QVERIFY(stayedAfterClose);
        QCOMPARE(int(given), answer);
    }

    // A box without an owner goes to the window in front; one owned by no window stands alone.
    void boxesBelongToTheirOwner()
    {
        const QtMessageService service(QStringLiteral("Gerador de Arquivos - SIOPS"));
        QWidget front;
        QWidget ownerWindow;
        auto* ownerPart = new QLineEdit(&ownerWindow);
        front.show();
        front.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&front));
        const auto boxOwnedBy = [&service](QObject* owner) {
            Message message{QStringLiteral("Atenção"), QStringLiteral("Texto"), MessageIcon::Question,
                            MessageButtons::YesNo};
            message.owner = owner;
            return service.createBox(message)->parentWidget();
        };
        QCOMPARE(boxOwnedBy(nullptr), &front);
        QCOMPARE(boxOwnedBy(ownerPart), &ownerWindow);
        QCOMPARE(boxOwnedBy(noWindow()), nullptr);
    }

    // A box of the window that keeps a part in view stands beside that part when it would cover
    // it, at a small distance, where the screen has room: to its right, else its left, else under
    // it, else over it. A box of a dialog in front of that window (the relationship editor over a
    // generation window) stands where it is, and so does every box while the part is not in
    // view, or not in the box's own window.
    void boxesStandClearOfWhatIsKeptInView_data()
    {
        QTest::addColumn<int>("scene");
        QTest::addColumn<QRect>("kept");
        QTest::addColumn<QPoint>("placed"); // the box's top left corner; it is 200 x 80
        const QRect box(400, 360, 200, 80); // in the middle of a screen of 1000 x 800
        const int inView = int(KeptScene::BoxOfTheWindow);
        QTest::newRow("not covered: where it is") << inView << QRect(0, 100, 1000, 200) << box.topLeft();
        QTest::newRow("room to the right") << inView << QRect(10, 300, 645, 400) << QPoint(663, 360);
        QTest::newRow("room to the left only") << inView << QRect(300, 300, 600, 400) << QPoint(92, 360);
        QTest::newRow("no room beside: under") << inView << QRect(10, 200, 980, 300) << QPoint(400, 508);
        QTest::newRow("no room beside nor under: over") << inView << QRect(10, 300, 980, 450) << QPoint(400, 212);
        QTest::newRow("no room at all: where it is") << inView << QRect(10, 50, 980, 700) << box.topLeft();
        const QRect covered(10, 300, 645, 400);
        QTest::newRow("box of a dialog in front: where it is")
            << int(KeptScene::BoxOfADialogInFront) << covered << box.topLeft();
        QTest::newRow("window behind a dialog: where it is")
            << int(KeptScene::BoxOfTheWindowBehindADialog) << covered << box.topLeft();
        QTest::newRow("part hidden: where it is") << int(KeptScene::PartHidden) << covered << box.topLeft();
        QTest::newRow("part in a dialog of the window: where it is")
            << int(KeptScene::PartInADialogOfTheWindow) << covered << box.topLeft();
    }
    void boxesStandClearOfWhatIsKeptInView()
    {
        QFETCH(int, scene);
        QFETCH(QRect, kept);
        QFETCH(QPoint, placed);
        const QRect screen(0, 0, 1000, 800);
        const QRect box(400, 360, 200, 80);
        const auto is = [scene](KeptScene kind) { return KeptScene(scene) == kind; };
        QWidget window; // the main window, with a generation window and its status list in it
        QDialog dialog(&window); // mostly the relationship editor, modal over the main window
        dialog.setModal(!is(KeptScene::PartInADialogOfTheWindow));
        auto* part = new QWidget(is(KeptScene::PartInADialogOfTheWindow) ? &dialog : &window);
        keepInViewOfMessages(part, [part, kept] { return QRect(part->mapFromGlobal(kept.topLeft()), kept.size()); });
        window.show();
        part->setVisible(!is(KeptScene::PartHidden));
        dialog.setVisible(!is(KeptScene::BoxOfTheWindow) && !is(KeptScene::PartHidden));
        const QWidget* owner = is(KeptScene::BoxOfADialogInFront) ? &dialog : &window;
        QCOMPARE(boxStandingFor(owner, box, screen), QRect(placed, box.size()));
    }

    // A window opens in the middle of the screen; one larger than the screen keeps its title
    // bar on it.
    void windowsOpenCentredWithTheirTitleBarOnTheScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smaller") << QSize(400, 300);
        QTest::newRow("taller") << QSize(400, 2000);
        QTest::newRow("wider and taller") << QSize(3000, 2000);
    }
    void windowsOpenCentredWithTheirTitleBarOnTheScreen()
    {
        QFETCH(QSize, size);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        window.setFixedSize(size);
        centreOnScreen(&window);
        const int centredX = available.center().x() - window.rect().center().x();
        const int centredY = available.center().y() - window.rect().center().y();
        QCOMPARE(window.pos().x(), size.width() > available.width() ? available.left() : centredX);
        QCOMPARE(window.pos().y(), size.height() > available.height() ? available.top() : centredY);
    }

    void imageListsHaveTheirSizesAndCounts()
    {
        const TDMImg images;
        const QList<std::tuple<const TImageList*, int, int>> expected = {
            {&images.Img16x16, 16, 54},         {&images.ImgImpressao, 24, 6},   {&images.ImgCadastro32x32, 32, 39},
            {&images.Img24x24, 24, 17},         {&images.ImgCadastro26x26, 24, 19}, {&images.ImgGeral32x32, 32, 99},
            {&images.ImgGeral26x26, 24, 136},   {&images.ImgGeral48x48, 48, 2},  {&images.imgTCE, 32, 3},
            {&images.ImgPopMenu, 16, 2}};
        for (const auto& [list, size, count] : expected) {
            QCOMPARE(list->count(), count);
            QCOMPARE(list->size(), QSize(size, size));
            QCOMPARE(list->pixmap(count - 1).size(), QSize(size, size));
        }
        QVERIFY(images.Img16x16.icon(54).isNull());
    }

    void waitWindowShowsTheNoticeWithoutGauge()
    {
        WaitWindowScope scope;
        TfrmAguardeVista& window = scope.window();
        QCOMPARE(window.size(), QSize(399, 100));
        QVERIFY(window.isVisible());
        // On the screen before the work begins, since the work keeps the event loop away.
        QVERIFY(window.windowHandle()->isExposed());
        QVERIFY(!window.PROGRESS->isVisible());
        QCOMPARE(window.lblCaption->text(), QStringLiteral("Aguarde..."));
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }

    void waitWindowGaugeShowsForOtherMaximum()
    {
        TfrmAguardeVista window;
        window.setMaxValue(10);
        window.show();
        QVERIFY(window.PROGRESS->isVisible());
    }

    void waitWindowIsFreedAndCursorRestoredWhenTheWorkFails()
    {
        QPointer<TfrmAguardeVista> shown;
        try {
            WaitWindowScope scope;
            shown = &scope.window();
            throw Error(QStringLiteral("falhou"));
        } catch (const Error&) {
        }
        QVERIFY(shown == nullptr);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // The notice takes the activation while the work runs; the window the user worked in has it
    // again afterwards (the messages that follow the work belong to the active window).
    void waitWindowGivesTheActivationBack()
    {
        QWidget worked;
        worked.show();
        worked.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&worked));
        {
            WaitWindowScope scope;
            QTRY_VERIFY(scope.window().isActiveWindow());
        }
        QVERIFY(QTest::qWaitForWindowActive(&worked));
    }

    void focusColourSkipsTag99()
    {
        FocusColor focusColor;
        QWidget window;
        auto* painted = new QLineEdit(&window);
        auto* leftAlone = new QLineEdit(&window);
        setTag(leftAlone, kTagLeftAlone);
        const QColor original = painted->palette().color(QPalette::Base);
        window.show();
        QApplication::setActiveWindow(&window);

        painted->setFocus();
        QCOMPARE(painted->palette().color(QPalette::Base), FocusColor::kMoneyGreen);
        leftAlone->setFocus();
        QCOMPARE(painted->palette().color(QPalette::Base), original);
        QVERIFY(leftAlone->palette().color(QPalette::Base) != FocusColor::kMoneyGreen);
    }
};

QTEST_MAIN(SharedGuiTest)
#include "SharedGuiTest.moc"
