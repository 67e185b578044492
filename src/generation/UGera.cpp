/*
 * Builds the generation window and feeds a generation run's progress into it. The constructor
 * makes the RunView adapter first, then the GenerationRun that reports through it, then the
 * widgets. A click on btnGeraArq hands the run a snapshot of the fields from options(). The run
 * then calls back into RunView, which adds one status row per pass through ESCREVE_ESTATUS, moves
 * the two gauges and repaints them at once, since the event loop runs only when the run asks. Each
 * row's state code is kept both as its icon and as item data, so stateOf can read it back.
 */
#include "generation/UGera.h"

#include "core/RegionalSettings.h"
#include "core/Routines.h"
#include "core/base/Error.h"
#include "data/Udm.h"
#include "dialogs/LocalizaEmpresa.h"
#include "dialogs/QtMessageService.h"
#include "dialogs/UAguardeVista.h"
#include "dialogs/UDMImg.h"
#include "generation/logic/SiopsSettings.h"
#include "generation/UErros.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace siops {

namespace {

// The item-data role, in column 0, that holds a status row's state code; setState writes it and
// stateOf reads it back.
constexpr int kStateRole = Qt::UserRole + 1;
constexpr int kStateIncorrectData = 0; // the red flag
// A pass moves its gauge after every code-list row; more than one redraw every few hundredths
// of a second would cost time without the user seeing any of it.
constexpr qint64 kRepaintInterval = 30;

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression; the pTitulo style sheet selects its widget by this name.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QGroupBox* group(QWidget* parent, const char* name, const QString& title)
{
    return named(new QGroupBox(title, parent), name);
}

// Draws a 16x16 flag: a pole at x=3 and an 11 by 7.5 cloth. When chequered, the cloth is split
// into a 4x3 grid of 2.75 by 2.5 cells, and each row blackens every other cell, starting one cell
// later on odd rows: cells 0 and 2, then 1 and 3, then 0 and 2, six in all.
QPixmap flag(const QColor& cloth, bool chequered)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x30, 0x20), 1.5));
    p.drawLine(QPointF(3, 1), QPointF(3, 15));
    const QRectF cloth_(3.5, 1.5, 11, 7.5);
    p.setPen(QPen(Qt::black, 0.8));
    p.setBrush(cloth);
    p.drawRect(cloth_);
    if (chequered) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (int row = 0; row < 3; ++row)
            for (int col = row % 2; col < 4; col += 2)
                p.drawRect(QRectF(3.5 + col * 2.75, 1.5 + row * 2.5, 2.75, 2.5));
    }
    return pixmap;
}

// With the origin at the centre, each of the eight teeth is drawn straight up and the painter then
// turns 45 degrees, so the eight turns make a full 360. The grey disc of radius 5 covers the
// teeth's inner ends, which sit at radius 3.5, and the white disc of radius 2 is the hole.
QPixmap gear()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x70, 0x70, 0x78));
    for (int tooth = 0; tooth < 8; ++tooth) {
        p.drawRect(QRectF(-1.5, -7.5, 3, 4));
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 5, 5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 2, 2);
    return pixmap;
}

// One entry of the legend under the status list: a state image and what it means.
QWidget* legendItem(QWidget* parent, int picture, const QString& text)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    // The 12-pixel right margin is the gap between one legend entry and the next.
    row->setContentsMargins(0, 0, 12, 0);
    auto* image = new QLabel(box);
    image->setPixmap(statusPicture(picture).pixmap(16, 16));
    auto* caption = new QLabel(text, box);
    caption->setFont(QFont(QStringLiteral("Arial"), 8));
    row->addWidget(image);
    row->addWidget(caption);
    return box;
}

// The state image of a status item, with its status code kept beside it for stateOf.
void setState(QTreeWidgetItem* item, int state)
{
    // Icon and role are set together, so the picture shown and the code that stateOf returns
    // always agree.
    item->setIcon(0, statusPicture(state));
    item->setData(0, kStateRole, state);
}

} // namespace

// Maps a state code to its image: 0 red flag, 1 green flag, 2 gear, 3 white flag, 4 chequered
// flag; any other code gives an empty icon. passEnded passes a PassStatus cast to int, so a status
// shows the image whose number it has.
QIcon statusPicture(int index)
{
    switch (index) {
    case 0:
        return QIcon(flag(QColor(0xD0, 0x20, 0x20), false));
    case 1:
        return QIcon(flag(QColor(0x20, 0xA0, 0x30), false));
    case 2:
        return QIcon(gear());
    case 3:
        return QIcon(flag(Qt::white, false));
    case 4:
        return QIcon(flag(Qt::white, true));
    default:
        return {};
    }
}

// The run's view of the window: the status list, the label and the gauges, and the one place
// where the event loop runs during a run.
class TfrmGerar::RunView : public GenerationView {
public:
    explicit RunView(TfrmGerar& form) : form_(form) {}

    void runStarted() override { form_.btnGeraArq->setEnabled(false); }
    // ilst is reset because clearing the list deletes the item it pointed at; only ESCREVE_ESTATUS
    // with "2" sets it again, and its other branches dereference it.
    void displayCleared() override
    {
        form_.lstStatus->clear();
        form_.ilst = nullptr;
        form_.btnVisualizar->hide();
        form_.Memo1->clear();
        form_.resetProgress();
    }
    // The pass's row starts in the gear state, and GParte's maximum becomes the pass's row count,
    // so each rowDone step is one code-list row.
    void passStarted(const QString& caption, int rows) override
    {
        form_.ESCREVE_ESTATUS(caption, QStringLiteral("2"), 0, 0);
        form_.lblStatus->setText(caption);
        form_.GParte->setMaximum(rows);
        form_.GParte->setValue(0);
        form_.paintProgress();
    }
    // Example: with rows 1000, done 400 arriving 10 ms after the last paint returns without
    // drawing; done 1000 is always drawn, however soon it comes.
    void rowDone(int done, int rows) override
    {
        // A pass's rows move GParte one step at a time; the steps in between are shown only
        // every few hundredths of a second, and its last step at once.
        if (done < rows && form_.lastPaint_.elapsed() < kRepaintInterval)
            return;
        form_.GParte->setValue(done);
        form_.paintProgress();
    }
    // GTodos's maximum is set again on every pass from the run's total. The pass's status becomes
    // the row's state code through ESCREVE_ESTATUS, with the errors column written as 0.
    void passEnded(const QString& caption, PassStatus status, int rows, int passesDone, int passes) override
    {
        form_.GTodos->setMaximum(passes);
        form_.GTodos->setValue(passesDone);
        form_.paintProgress();
        form_.ESCREVE_ESTATUS(caption, QString::number(int(status)), rows, 0);
    }
    void refused(RunControl control) override { form_.focusControl(control); }
    void processMessages() override { QCoreApplication::processEvents(); }
    // The work runs while a wait window is up; the scope object closes it when work returns or
    // throws.
    void whileWaiting(const std::function<void()>& work) override
    {
        WaitWindowScope wait;
        wait.window().setMaxValue(1);
        work();
    }
    // Turns the last `items` rows red. std::max keeps the first index from going below zero: with
    // 3 rows and items 5, all three rows are flagged.
    void flagFileNotWritten(int items) override
    {
        const int count = form_.lstStatus->topLevelItemCount();
        for (int index = std::max(0, count - items); index < count; ++index)
            setState(form_.lstStatus->topLevelItem(index), kStateIncorrectData);
        form_.lstStatus->repaint();
    }
    // Puts the gauges back to rest and enables both buttons again for the next run.
    void runEnded() override
    {
        form_.resetProgress();
        form_.btnGeraArq->setEnabled(true);
        form_.btnVisualizar->setEnabled(true);
    }

private:
    TfrmGerar& form_;
};

// view_ is built in the initializer list before run_ is made in the body, because the run keeps
// the view it is given. lastPaint_ is started so that the first rowDone has a clock to measure.
TfrmGerar::TfrmGerar(RunKind kind, Tdm& dm, QWidget* parent)
    : QWidget(parent), dm_(dm), view_(std::make_unique<RunView>(*this))
{
    run_ = std::make_unique<GenerationRun>(kind, dm, data, *view_);
    buildControls();
    lastPaint_.start();
}

TfrmGerar::~TfrmGerar() = default;

void TfrmGerar::buildControls()
{
    resize(952, 610);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 6);

    pTitulo = named(new QLabel(this), "pTitulo");
    pTitulo->setMinimumHeight(52);
    pTitulo->setStyleSheet(QStringLiteral(
        "#pTitulo { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0B3D6B, stop:1 #5FA8E0); }"
        "#pTitulo QLabel { color: white; }"));
    // The title band's row layout is kept in a member; here it holds no widgets yet.
    titleRow_ = new QHBoxLayout(pTitulo);
    titleRow_->setContentsMargins(8, 4, 8, 4);
    column->addWidget(pTitulo);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    column->addLayout(body, 1);

    optionsRow_ = new QHBoxLayout;
    GroupBox2 = group(this, "GroupBox2", QStringLiteral(" Salvo Arquivos em: "));
    auto* caminhoRow = new QHBoxLayout(GroupBox2);
    edCaminho = named(new QLineEdit(GroupBox2), "edCaminho");
    btnAbrir = named(new QPushButton(GroupBox2), "btnAbrir");
    btnAbrir->setIcon(pictures().Img16x16.icon(15));
    caminhoRow->addWidget(edCaminho);
    caminhoRow->addWidget(btnAbrir);
    optionsRow_->addWidget(GroupBox2, 1);
    body->addLayout(optionsRow_);

    auto* entityRow = new QHBoxLayout;
    GroupBox4 = group(this, "GroupBox4", QStringLiteral(" Entidade Contábil: "));
    auto* empresaRow = new QHBoxLayout(GroupBox4);
    edEmpresa = named(new QLineEdit(GroupBox4), "edEmpresa");
    edEmpresa->setMaximumWidth(80);
    btnEntidade = named(new QPushButton(GroupBox4), "btnEntidade");
    btnEntidade->setIcon(pictures().Img16x16.icon(15));
    lblNome = named(new QLabel(QStringLiteral("..."), GroupBox4), "lblNome");
    QFont bold = lblNome->font();
    bold.setBold(true);
    lblNome->setFont(bold);
    empresaRow->addWidget(edEmpresa);
    empresaRow->addWidget(btnEntidade);
    empresaRow->addWidget(lblNome, 1);
    GroupBox1 = group(this, "GroupBox1", QStringLiteral(" Código Município SIOPS:"));
    auto* ibgeRow = new QHBoxLayout(GroupBox1);
    edIBGE = named(new QLineEdit(GroupBox1), "edIBGE");
    ibgeRow->addWidget(edIBGE);
    entityRow->addWidget(GroupBox4, 3);
    entityRow->addWidget(GroupBox1, 1);
    body->addLayout(entityRow);

    Label1 = named(new QLabel(QStringLiteral("* - Deixe o campo entidade sem preencher para Exportar os Dados "
                                             "Consolidados."),
                              this),
                   "Label1");
    Label1->setFont(bold);
    Label1->setStyleSheet(QStringLiteral("color: blue;"));
    body->addWidget(Label1);

    auto* ticks = new QHBoxLayout;
    chReceitas = named(new QCheckBox(QStringLiteral("Exportar Receitas"), this), "chReceitas");
    chDespesas = named(new QCheckBox(QStringLiteral("Exportar Despesas"), this), "chDespesas");
    chReceitas->setChecked(true);
    chDespesas->setChecked(true);
    ticks->addWidget(chReceitas);
    ticks->addWidget(chDespesas);
    ticks->addStretch();
    body->addLayout(ticks);

    buildStatusArea(body);

    // A folder picker: directories only, shown in Qt's own dialog rather than the platform's.
    RzSelectFolderDialog1 = named(new QFileDialog(this), "RzSelectFolderDialog1");
    RzSelectFolderDialog1->setFileMode(QFileDialog::Directory);
    RzSelectFolderDialog1->setOption(QFileDialog::ShowDirsOnly);
    RzSelectFolderDialog1->setOption(QFileDialog::DontUseNativeDialog);

    connect(btnAbrir, &QPushButton::clicked, this, reportingErrors(this, &TfrmGerar::btnAbrirClick));
    connect(btnEntidade, &QPushButton::clicked, this, reportingErrors(this, &TfrmGerar::btnEntidadeClick));
    connect(btnGeraArq, &QPushButton::clicked, this, reportingErrors(this, &TfrmGerar::btnGeraArqClick));
    connect(btnVisualizar, &QPushButton::clicked, this, reportingErrors(this, &TfrmGerar::btnVisualizarClick));
    // Lets eventFilter see edEmpresa lose focus, so that emptying the entity code also clears the
    // shown name.
    edEmpresa->installEventFilter(this);
}

void TfrmGerar::buildStatusArea(QVBoxLayout* column)
{
    lblStatus = named(new QLabel(QStringLiteral("..."), this), "lblStatus");
    QFont bold = lblStatus->font();
    bold.setBold(true);
    lblStatus->setFont(bold);
    column->addWidget(lblStatus);

    lstStatus = named(new QTreeWidget(this), "lstStatus");
    lstStatus->setRootIsDecorated(false);
    lstStatus->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstStatus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstStatus->setFrameShape(QFrame::NoFrame);
    lstStatus->setFont(QFont(QStringLiteral("Verdana"), 8));
    lstStatus->setHeaderLabels({QStringLiteral("Arquivo Gerado"), QStringLiteral("Ocorrência"), QStringLiteral("Data"),
                                QStringLiteral("Erros")});
    // Every column keeps its width, the last one too; the list goes on blank beyond them.
    lstStatus->header()->setStretchLastSection(false);
    // Fixed widths for file, count, date and errors; with stretching off, the list stays blank to
    // the right of their sum of 645 pixels.
    const int widths[] = {440, 80, 80, 45};
    for (int i = 0; i < 4; ++i)
        lstStatus->setColumnWidth(i, widths[i]);
    // A run's messages report on its passes: their box stands clear of the columns, titles and
    // figures, and the user reads both at once.
    keepInViewOfMessages(lstStatus, [this] { return QRect(0, 0, lstStatus->header()->length(), lstStatus->height()); });
    column->addWidget(lstStatus, 1);

    auto* legend = new QHBoxLayout;
    // Each legend entry pairs a statusPicture code with its caption; the chequered code 4 has no
    // entry.
    const std::pair<int, const char*> items[] = {{1, "Gerado com Sucesso"},
                                                 {0, "Dados incorretos no arquivo"},
                                                 {2, "Sendo Preenchido"},
                                                 {3, "Nenhuma Informação Encontrada"}};
    for (const auto& [picture, text] : items)
        legend->addWidget(legendItem(this, picture, QString::fromUtf8(text)));
    legend->addStretch();
    column->addLayout(legend);

    // The memo is never shown: it holds the text that btnVisualizarClick passes to the error
    // report, and displayCleared empties it at each run.
    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    Memo1->hide();

    GParte = named(new QProgressBar(this), "GParte");
    GTodos = named(new QProgressBar(this), "GTodos");
    // Both gauges start at 0 of 100; passStarted and passEnded replace their maxima during a run.
    for (QProgressBar* gauge : {GParte, GTodos}) {
        gauge->setRange(0, 100);
        gauge->setValue(0);
        gauge->setFormat(QStringLiteral("%p%"));
        gauge->setTextVisible(true);
        gauge->setAlignment(Qt::AlignCenter);
        column->addWidget(gauge);
    }

    auto* buttons = new QHBoxLayout;
    btnGeraArq = named(new QPushButton(QStringLiteral("Gerar Arquivos"), this), "btnGeraArq");
    btnGeraArq->setIcon(pictures().imgTCE.icon(0));
    btnVisualizar = named(new QPushButton(QStringLiteral("Visualizar Erros"), this), "btnVisualizar");
    btnVisualizar->setIcon(pictures().imgTCE.icon(2));
    // Hidden at start, and hidden again by displayCleared at the start of each run.
    btnVisualizar->hide();
    buttons->addStretch();
    buttons->addWidget(btnGeraArq);
    buttons->addWidget(btnVisualizar);
    column->addLayout(buttons);
}

void TfrmGerar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only shows that the program asks for reach FormShow; spontaneous ones, such as the window
    // system restoring the window, do not.
    if (!event->spontaneous())
        FormShow();
}

namespace {

// A settings file that cannot be read (a pipe in its place, say) shows as empty, as a missing
// one does; the run's save then says what stands in the way.
SiopsSettings shownSettings(RunKind kind)
{
    // An Error while reading the settings is swallowed here and gives default-constructed
    // settings, so the fields show empty.
    try {
        return SiopsSettings::read(SiopsSettings::path(), kind);
    } catch (const Error&) {
        return {};
    }
}

} // namespace

void TfrmGerar::FormShow()
{
    // Set on every show, ahead of the once-only guard below.
    RegionalSettings::setShortDateFormat(QStringLiteral("dd/mm/yyyy"));
    // Every opening is a fresh window that shows the saved settings once. Showing the window
    // again (after the main window was minimized, say) must not put the saved entity and
    // municipality back over what the user has typed since: the next run would export them.
    if (settingsShown_)
        return;
    settingsShown_ = true;
    showSettings(shownSettings(run_->kind()));
}

void TfrmGerar::showSettings(const SiopsSettings& settings)
{
    edEmpresa->setText(settings.empresa);
    lblNome->setText(settings.nome);
    edCaminho->setText(settings.caminho);
    edIBGE->setText(settings.ibge);
}

QLabel* TfrmGerar::titleLabel(const QString& text)
{
    auto* title = new QLabel(text, pTitulo);
    QFont big(QStringLiteral("Tahoma"), 14);
    big.setBold(true);
    title->setFont(big);
    return title;
}

// A snapshot of the fields at the moment of the click; the entity's name is taken from the label,
// not looked up again.
GenerationOptions TfrmGerar::options() const
{
    GenerationOptions options;
    options.caminho = edCaminho->text();
    options.empresa = edEmpresa->text();
    options.nome = lblNome->text();
    options.ibge = edIBGE->text();
    options.receitas = chReceitas->isChecked();
    options.despesas = chDespesas->isChecked();
    return options;
}

// Only the two fields listed get focus; a refusal naming any other control moves focus nowhere.
void TfrmGerar::focusControl(RunControl control)
{
    switch (control) {
    case RunControl::edIBGE:
        edIBGE->setFocus();
        break;
    case RunControl::edEmpresa:
        edEmpresa->setFocus();
        break;
    default:
        break;
    }
}

void TfrmGerar::closeEvent(QCloseEvent* event)
{
    // A run keeps the event loop alive and needs its window until it ends.
    if (run_->running()) {
        event->ignore();
        return;
    }
    // Delete-on-close is set only once a close is accepted, so a close refused during a run leaves
    // the window alive and unchanged.
    setAttribute(Qt::WA_DeleteOnClose);
    QWidget::closeEvent(event);
}

bool TfrmGerar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edEmpresa && event->type() == QEvent::FocusOut)
        edEmpresaExit();
    // The base filter still runs, so the focus-out event goes on to edEmpresa as usual.
    return QWidget::eventFilter(watched, event);
}

void TfrmGerar::btnAbrirClick()
{
    // Cancelling, or accepting with nothing selected, leaves the path as it was.
    if (RzSelectFolderDialog1->exec() != QDialog::Accepted || RzSelectFolderDialog1->selectedFiles().isEmpty())
        return;
    edCaminho->setText(QDir::toNativeSeparators(RzSelectFolderDialog1->selectedFiles().constFirst()) + QDir::separator());
}

void TfrmGerar::btnEntidadeClick()
{
    TFrmPesquisaEmpresa::pick(dm_.Conexao, this, edEmpresa, lblNome);
}

void TfrmGerar::edEmpresaExit()
{
    // A blank or whitespace-only entity code clears the name, in line with Label1's rule that no
    // entity means the consolidated data.
    if (edEmpresa->text().trimmed().isEmpty())
        lblNome->clear();
}

void TfrmGerar::btnGeraArqClick()
{
    run_->run(options());
}

void TfrmGerar::btnVisualizarClick()
{
    showErrorReport(Memo1->toPlainText(), this);
}

// "2" adds a new row in the gear state and makes it current; "3" turns the current row white. Any
// other text is read as the final state code, and the count, today's date and the errors are
// filled in. Example: passEnded with status 1 and 250 rows writes "250", the date, "0" and the
// green flag.
void TfrmGerar::ESCREVE_ESTATUS(const QString& ARQ, const QString& CONDICAO, int QuantasLin, int Erros)
{
    if (CONDICAO == u"2") {
        ilst = new QTreeWidgetItem(lstStatus, {ARQ});
        setState(ilst, 2);
        lstStatus->scrollToItem(ilst);
        // Lets the event loop run so that the new row is drawn before the pass's rows are read.
        QCoreApplication::processEvents();
        lstStatus->setFocus();
        return;
    }
    if (CONDICAO == u"3") {
        setState(ilst, 3);
        return;
    }
    const int state = wholeNumber(CONDICAO);
    ilst->setText(1, QString::number(QuantasLin));
    ilst->setText(2, RegionalSettings::current().formatShortDate(QDate::currentDate()));
    ilst->setText(3, QString::number(Erros));
    setState(ilst, state);
}

int TfrmGerar::stateOf(const QTreeWidgetItem* item)
{
    // An item with no state stored reads as 0, since an empty QVariant converts to 0.
    return item->data(0, kStateRole).toInt();
}

// The gauges and the label back at rest, drawn at once.
void TfrmGerar::resetProgress()
{
    GParte->setValue(0);
    GTodos->setValue(0);
    lblStatus->clear();
    paintProgress();
}

// What a run changes are the label and the gauges; the rest of the window stays as it was drawn
// until the run lets the event loop run.
void TfrmGerar::paintProgress()
{
    // repaint draws at once instead of queueing, since during a run the event loop may not get a
    // turn; restarting the clock starts the interval that rowDone waits out before the next
    // redraw.
    for (QWidget* changed : std::initializer_list<QWidget*>{lblStatus, GParte, GTodos})
        changed->repaint();
    lastPaint_.restart();
}

} // namespace siops
