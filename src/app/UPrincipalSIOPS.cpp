/*
 * The module's main window: a black banner with the exit button on top, a teal group bar with the
 * annual and bimonthly generation buttons on the left, an MDI area filling the rest, a menu
 * opening the relationship editors and a four-panel status bar. On its first non-spontaneous show
 * it checks the launch token, puts the install date and version in the title and fills the panels
 * and button captions from the client record. Generation windows come from factories registered
 * per kind and relationship editors from an opener given from outside. Each action first asks the
 * optional busy check and does nothing while it answers yes.
 */
#include "app/UPrincipalSIOPS.h"

#include "core/RegionalSettings.h"
#include "core/Routines.h"
#include "core/base/MessageService.h"
#include "data/Udm.h"
#include "dialogs/DialogParts.h"
#include "dialogs/Faces.h"
#include "dialogs/FocusColor.h"
#include "dialogs/QtMessageService.h"
#include "dialogs/UDMImg.h"
#include "dialogs/UVinculo.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace siops {

// The destructor clears this pointer only while it still names the window being destroyed, so a
// different window stored here later is not cleared by mistake.
TfrmPrincipalSIOPS* frmPrincipalSIOPS = nullptr;

namespace {

// The group bar is built at 128 pixels and FormShow sets it to 129 on the first showing.
constexpr int kGroupBarDesignWidth = 128;
constexpr int kGroupBarShownWidth = 129;
// Fixed widths of status panels 0 to 2; panel 3 gets no fixed width and takes the remaining room
// with stretch factor 1.
constexpr int kPanelWidths[] = {139, 260, 110};

QFont tahoma(int points, bool bold = false)
{
    QFont font(QStringLiteral("Tahoma"), points);
    font.setBold(bold);
    return font;
}

// The banner's picture: the module's name in white beside a teal health cross.
QPixmap bannerPicture()
{
    // 71 pixels high, the same as the banner panel's fixed height. The cross is centred on the
    // rounded square: both the square (14 to 59 across, 13 to 58 down) and the two bars (31 to 42
    // across, 30 to 41 down) have their centre at (36.5, 35.5).
    QPixmap pixmap(520, 71);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x00, 0x9F, 0x9F));
    painter.drawRoundedRect(QRectF(14, 13, 45, 45), 8, 8);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(31, 20, 11, 31));
    painter.drawRect(QRectF(21, 30, 31, 11));
    painter.setPen(Qt::white);
    painter.setFont(tahoma(22, true));
    painter.drawText(QRect(72, 6, 440, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SIOPS"));
    painter.setPen(QColor(0xC0, 0xDC, 0xC0));
    painter.setFont(tahoma(9));
    painter.drawText(QRect(74, 40, 440, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Gerador de Arquivos - Orçamentos Públicos em Saúde"));
    return pixmap;
}

QToolButton* pictureButton(QWidget* parent, const char* name, const QString& caption, const QPixmap& picture)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setIcon(QIcon(picture));
    // The icon size follows the picture, so a 48-pixel theme picture is drawn at 48 pixels and not
    // scaled to the style's default.
    button->setIconSize(picture.size());
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(tahoma(8, true));
    setTag(button, kTagLeftAlone);
    return button;
}

QString withoutTimeZone(QString format)
{
    // Removes every run of t letters together with the spaces around it, then trims: a format such
    // as "HH:mm:ss t" becomes "HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    return format.remove(zone).trimmed();
}

} // namespace

bool launchTokenAccepted(const QStringList& arguments)
{
    // value(1) gives an empty string when no second argument was passed, so a bare start is
    // refused without reading past the list.
    return arguments.value(1) == QLatin1String(kLaunchToken);
}

QString dateTimeText(const QDateTime& moment)
{
    // The date uses the regional short format; the time is added only when it is not exactly
    // midnight, so a file stamped 00:00:00 shows its date alone.
    QString text = RegionalSettings::current().formatShortDate(moment.date());
    if (moment.time() != QTime(0, 0)) {
        const QLocale locale;
        // The time is written in the locale's long format with its time-zone part removed.
        text += QLatin1Char(' ') + locale.toString(moment.time(), withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
    }
    return text;
}

QString mainCaption(const QString& folder, const QString& version)
{
    const QFileInfo installed(QDir(folder).filePath(QString::fromLatin1(kInstalledFileName)));
    // Without the installed marker file in the executable's folder the title is the plain caption,
    // with no date and no version.
    if (!installed.exists())
        return kMainCaption;
    return kMainCaption + QStringLiteral(" - Atualizado dia ") + dateTimeText(installed.lastModified()) +
           QStringLiteral("   Versão : ") + version;
}

QString annualButtonCaption(const QString& mexer)
{
    // One less than the year that yearNumber reads from mexer: a year number N gives "SIOPS BASE
    // N-1", while the bimonthly button shows mexer itself.
    return QStringLiteral("SIOPS BASE ") + QString::number(yearNumber(mexer) - 1);
}

QString bimonthlyButtonCaption(const QString& mexer)
{
    return QStringLiteral("SIOPS BASE ") + mexer;
}

ClienteInfo readCliente(SqlDataSet& qrCliente)
{
    // Opened and closed around the two reads, so the dataset is left closed after each call.
    qrCliente.open();
    const ClienteInfo cliente{qrCliente.asText("mexer"), qrCliente.asText("clnt1")};
    qrCliente.close();
    return cliente;
}

TfrmPrincipalSIOPS::TfrmPrincipalSIOPS(StartupContext context, QWidget* parent)
    : QMainWindow(parent), context_(std::move(context)), mdiArea_(new QMdiArea(this)), focusColor_(new FocusColor(this))
{
    setObjectName(QStringLiteral("frmPrincipalSIOPS"));
    setWindowTitle(kMainCaption);
    setFont(tahoma(8));
    // Maximized; the normal size fills the screen as well, for a desktop without a window
    // manager to honour the maximized state.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);

    // The build functions create Panel1 and RzGroupBar1, so they must run before the layouts below
    // place those widgets.
    buildMenu();
    buildBanner();
    buildGroupBar();
    buildStatusBar();

    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    mdiArea_->setBackground(QColor(0x80, 0x80, 0x80));
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(RzGroupBar1);
    // Stretch 1 gives the MDI area all the width the group bar leaves free.
    body->addWidget(mdiArea_, 1);
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Panel1);
    // The banner keeps its fixed 71-pixel height and the body takes all the remaining height.
    column->addLayout(body, 1);
    setCentralWidget(central);
}

TfrmPrincipalSIOPS::~TfrmPrincipalSIOPS()
{
    if (frmPrincipalSIOPS == this)
        frmPrincipalSIOPS = nullptr;
}

void TfrmPrincipalSIOPS::buildBanner()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(71);
    Panel1->setStyleSheet(QStringLiteral("#Panel1 { background: black; }"));
    auto* banner = new QLabel(Panel1);
    banner->setObjectName(QStringLiteral("Image1"));
    banner->setPixmap(bannerPicture());

    auto* exitPanel = new QFrame(Panel1);
    exitPanel->setObjectName(QStringLiteral("Panel2"));
    exitPanel->setFixedWidth(52);
    SpeedButton1 = pictureButton(exitPanel, "SpeedButton1", QStringLiteral("Sair"),
                                 TDMImg::themePicture(QStringLiteral("application-exit"), 32));
    // With the panel's margins of 1 and 2, the 50 by 67 button fills the 52-pixel-wide panel and
    // makes it 71 pixels tall, the banner's height.
    SpeedButton1->setFixedSize(50, 67);
    SpeedButton1->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; }"
                                               "QToolButton:hover { background: #333333; }"));
    auto* exitLayout = new QVBoxLayout(exitPanel);
    exitLayout->setContentsMargins(1, 2, 1, 2);
    exitLayout->addWidget(SpeedButton1);

    auto* layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    layout->addStretch(1);
    layout->addWidget(exitPanel);
    connect(SpeedButton1, &QToolButton::clicked, this, reportingErrors(this, &TfrmPrincipalSIOPS::SpeedButton1Click));
}

void TfrmPrincipalSIOPS::buildGroupBar()
{
    RzGroupBar1 = new QFrame(this);
    RzGroupBar1->setObjectName(QStringLiteral("RzGroupBar1"));
    RzGroupBar1->setFixedWidth(kGroupBarDesignWidth);
    RzGroupBar1->setStyleSheet(QStringLiteral(
        "#RzGroupBar1 { background: #008080; }"
        "QLabel { color: white; font-weight: bold; padding: 3px 6px;"
        "  background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #005A5A, stop:1 #00A0A0);"
        "  border-bottom: 1px solid #004040; }"
        "QToolButton { color: white; border: 1px solid transparent; border-radius: 3px; }"
        "QToolButton:hover { background: #009F9F; border-color: #C0DCC0; }"
        "QToolButton:pressed { background: #006666; }"));
    auto* layout = new QVBoxLayout(RzGroupBar1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Each group is a gradient header label followed by its button at 116 by 89, centred, with 4
    // pixels above it and 8 below; both buttons get the same tooltip.
    const auto addGroup = [&](const char* groupName, const QString& title, QToolButton* button) {
        auto* header = new QLabel(title, RzGroupBar1);
        header->setObjectName(QString::fromLatin1(groupName));
        layout->addWidget(header);
        button->setFixedSize(116, 89);
        button->setToolTip(QStringLiteral("Impressão dos Anexos"));
        layout->addSpacing(4);
        layout->addWidget(button, 0, Qt::AlignHCenter);
        layout->addSpacing(8);
    };
    // Both buttons start with the same caption; FormShow replaces it with the annual or bimonthly
    // text built from the client's mexer.
    spGeraAnual = pictureButton(RzGroupBar1, "spGeraAnual", QStringLiteral("SIOPS BASE"),
                                TDMImg::themePicture(QStringLiteral("x-office-calendar"), 48));
    spGeraBim = pictureButton(RzGroupBar1, "spGeraBim", QStringLiteral("SIOPS BASE"),
                              TDMImg::themePicture(QStringLiteral("x-office-spreadsheet"), 48));
    addGroup("RzGroupBar1Group1", QStringLiteral("ANUAL"), spGeraAnual);
    addGroup("RzGroupBar1Group2", QStringLiteral("BIMESTRAL"), spGeraBim);
    // The stretch holds both groups at the top of the bar, however tall the window grows.
    layout->addStretch(1);
    connect(spGeraAnual, &QToolButton::clicked, this, reportingErrors(this, &TfrmPrincipalSIOPS::spGeraAnualClick));
    connect(spGeraBim, &QToolButton::clicked, this, reportingErrors(this, &TfrmPrincipalSIOPS::spGeraBimClick));
}

void TfrmPrincipalSIOPS::buildMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    setTag(MainMenu1, kTagLeftAlone);
    MainMenu1->setStyleSheet(QStringLiteral(
        "QMenuBar { background: white; }"
        "QMenuBar::item:selected, QMenu::item:selected { background: #009F9F; color: white; border: 1px solid black; }"
        "QMenu { background: white; border: 1px solid #008080; }"
        "QMenu::item { padding: 4px 24px 4px 28px; border: 1px solid transparent; }"
        "QMenu::separator { height: 1px; background: #008080; margin: 3px 4px 3px 28px; }"));

    const auto addAction = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    Parametros1 = MainMenu1->addMenu(QStringLiteral("Parâmetros"));
    Parametros1->setObjectName(QStringLiteral("Parametros1"));
    // The link-group choice is stored but no generation reads it, so the menu stays hidden.
    Parametros1->menuAction()->setVisible(false);
    SelecioneosVinculosqueDesejaUtilizar1 = addAction(Parametros1, "SelecioneosVinculosqueDesejaUtilizar1",
                                                      QStringLiteral("Selecione os Vinculos que Deseja Utilizar"));

    RelacionamentodasTabelas1 = MainMenu1->addMenu(QStringLiteral("Relacionamento das Tabelas"));
    RelacionamentodasTabelas1->setObjectName(QStringLiteral("RelacionamentodasTabelas1"));
    // Each of the three relationship actions opens the editor for one kind, through
    // openRelacionar.
    Relacionamentoda1 = addAction(RelacionamentodasTabelas1, "Relacionamentoda1",
                                  QStringLiteral("Relacionamento da Receita Adm Direta"));
    RelacionamentodaReceitadeDeduoAdmDireta1 =
        addAction(RelacionamentodasTabelas1, "RelacionamentodaReceitadeDeduoAdmDireta1",
                  QStringLiteral("Relacionamento da Receita de Dedução Adm Direta"));
    RelacionamentodasTabelas1->addSeparator();
    RelacionamentodaDespesaAdmDireta1 = addAction(RelacionamentodasTabelas1, "RelacionamentodaDespesaAdmDireta1",
                                                  QStringLiteral("Relacionamento da Despesa Adm Direta"));

    connect(SelecioneosVinculosqueDesejaUtilizar1, &QAction::triggered, this,
            reportingErrors(this, &TfrmPrincipalSIOPS::SelecioneosVinculosqueDesejaUtilizar1Click));
    connect(Relacionamentoda1, &QAction::triggered, this, reportingErrors(this, &TfrmPrincipalSIOPS::Relacionamentoda1Click));
    connect(RelacionamentodaReceitadeDeduoAdmDireta1, &QAction::triggered, this,
            reportingErrors(this, &TfrmPrincipalSIOPS::RelacionamentodaReceitadeDeduoAdmDireta1Click));
    connect(RelacionamentodaDespesaAdmDireta1, &QAction::triggered, this,
            reportingErrors(this, &TfrmPrincipalSIOPS::RelacionamentodaDespesaAdmDireta1Click));
}

void TfrmPrincipalSIOPS::buildStatusBar()
{
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Panel 0 takes mexer, 1 the client name, 2 the version and 3 the user (see FormShow); panels_
    // is filled in the same order, so panelText and setPanelText take an index from 0 to 3.
    for (int panel = 0; panel < 4; ++panel) {
        auto* label = new QLabel(StatusBar1);
        label->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(panel));
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Receives the same letter treatment as the other widgets given to holdWholeLetters.
        holdWholeLetters(label);
        if (panel < 3)
            label->setFixedWidth(kPanelWidths[panel]);
        StatusBar1->addWidget(label, panel < 3 ? 0 : 1);
        panels_.append(label);
    }
}

void TfrmPrincipalSIOPS::setGenerationWindowFactory(GenerationKind kind, WindowFactory factory)
{
    // Registering a kind again replaces its earlier factory; an empty factory counts as none when
    // the window is opened.
    generationFactories_[kind] = std::move(factory);
}

void TfrmPrincipalSIOPS::setRelacionarOpener(RelacionarOpener opener)
{
    relacionarOpener_ = std::move(opener);
}

QString TfrmPrincipalSIOPS::panelText(int panel) const
{
    return panels_.at(panel)->text();
}

void TfrmPrincipalSIOPS::setPanelText(int panel, const QString& text)
{
    panels_.at(panel)->setText(text);
}

void TfrmPrincipalSIOPS::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Restoring a minimized window is no new showing. The window stays up when the entity's
    // data cannot be read: the error is reported and the module goes on.
    if (!event->spontaneous())
        reportingErrors([this] { FormShow(); });
}

void TfrmPrincipalSIOPS::FormShow()
{
    // The one-pixel widening happens once per real showing, after the layout was built at the
    // design width.
    RzGroupBar1->setFixedWidth(kGroupBarShownWidth);
    setWindowTitle(mainCaption(QFileInfo(context_.executablePath).absolutePath(), context_.version));

    // The window is still filled once: the module ends when control is back in the loop.
    if (!launchTokenAccepted(context_.arguments)) {
        showBox(QStringLiteral("Este programa só pode ser executado pelo Módulo Principal !"),
                QStringLiteral("Atenção"), MessageIcon::Error, this);
        emit terminationRequested();
    }
    // Panels 2 and 3 come from the startup context and are filled before the client is read, so
    // they stay filled even when reading the client fails.
    setPanelText(2, QStringLiteral("Versão : ") + context_.version);
    setPanelText(3, QStringLiteral("Usuário: ") + context_.arguments.value(2));

    // An error here ends FormShow: panels 0 and 1 and both button captions keep their earlier
    // texts, and showEvent reports the error.
    const ClienteInfo cliente = context_.readCliente();
    setPanelText(1, cliente.clnt1);
    setPanelText(0, cliente.mexer);
    spGeraAnual->setText(annualButtonCaption(cliente.mexer));
    spGeraBim->setText(bimonthlyButtonCaption(cliente.mexer));
}

void TfrmPrincipalSIOPS::keyPressEvent(QKeyEvent* event)
{
    // Esc belongs to the main window only when it reaches the window itself, not when it
    // comes up unhandled from a control of a generation window.
    const QWidget* focus = focusWidget();
    // Focus inside the MDI area means the key came from a generation window's control.
    const bool fromChild = focus != nullptr && mdiArea_->isAncestorOf(focus);
    if (event->key() == Qt::Key_Escape && !fromChild) {
        // close() passes through closeEvent, so Esc does not close the window while the busy check
        // says yes.
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfrmPrincipalSIOPS::setBusyCheck(std::function<bool()> busy)
{
    busy_ = std::move(busy);
}

bool TfrmPrincipalSIOPS::busy() const
{
    // With no check set the window is never busy.
    return busy_ && busy_();
}

void TfrmPrincipalSIOPS::closeEvent(QCloseEvent* event)
{
    if (busy()) {
        // Ignoring the event keeps the window open against Esc, the exit button's termination path
        // and the window manager's close alike, for as long as work is running.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TfrmPrincipalSIOPS::SpeedButton1Click()
{
    if (busy())
        return;
    // The QPointer turns null if the child is destroyed while it closes, and the delete below then
    // does nothing.
    QPointer<QMdiSubWindow> child = mdiArea_->currentSubWindow();
    // With no visible generation window the exit button ends the module; otherwise it only closes
    // that window.
    if (child == nullptr || !child->isVisible()) {
        emit terminationRequested();
        return;
    }
    child->close();
    delete child; // freed at once, not when the loop next runs
}

void TfrmPrincipalSIOPS::openGenerationWindow(GenerationKind kind)
{
    if (busy())
        return;
    // The current window is closed before the factory lookup, so it closes even when the requested
    // kind has no factory.
    if (QMdiSubWindow* child = mdiArea_->currentSubWindow(); child != nullptr && child->isVisible())
        child->close();
    const auto factory = generationFactories_.find(kind);
    if (factory == generationFactories_.end() || !factory->second)
        return;
    QWidget* window = factory->second();
    // Painting is held off while the child is added, maximized and activated, and turned back on
    // once it is in place.
    setUpdatesEnabled(false);
    // A generation window has no border icons: it is neither minimized nor maximized nor
    // restored by the user, and it is closed by "Sair" or by opening the other one. Without the
    // system menu and the three buttons the maximized child puts none of them in the menu bar.
    QMdiSubWindow* child = mdiArea_->addSubWindow(window, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    child->setSystemMenu(nullptr);
    // Closing the child also frees it, so switching between the two kinds leaves no hidden window
    // behind.
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->showMaximized();
    mdiArea_->setActiveSubWindow(child);
    setUpdatesEnabled(true);
}

void TfrmPrincipalSIOPS::spGeraAnualClick()
{
    openGenerationWindow(GenerationKind::Anual);
}

void TfrmPrincipalSIOPS::spGeraBimClick()
{
    openGenerationWindow(GenerationKind::Bimestral);
}

void TfrmPrincipalSIOPS::openRelacionar(RelacionarTipo tipo)
{
    // The editor starts on a fresh connection of its own making, which a run in progress is
    // still reading from.
    if (busy())
        return;
    if (relacionarOpener_)
        relacionarOpener_(relacionarKind(tipo));
}

void TfrmPrincipalSIOPS::Relacionamentoda1Click()
{
    openRelacionar(RelacionarTipo::Receita);
}

void TfrmPrincipalSIOPS::RelacionamentodaReceitadeDeduoAdmDireta1Click()
{
    openRelacionar(RelacionarTipo::Deducao);
}

void TfrmPrincipalSIOPS::RelacionamentodaDespesaAdmDireta1Click()
{
    openRelacionar(RelacionarTipo::Despesa);
}

void TfrmPrincipalSIOPS::SelecioneosVinculosqueDesejaUtilizar1Click()
{
    if (busy())
        return;
    // The dialog lives on the stack and is destroyed when this handler returns.
    TFrmVinculo dialog(dm->Conexao, this);
    execShown(dialog, FrmVinculo);
}

} // namespace siops
