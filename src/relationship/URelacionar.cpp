/*
 * Builds and runs the relationship editor. It has three type tabs, each holding two period tabs
 * for the current and previous exercise. Each period tab has a grid over its own page dataset,
 * with a provider on Conexao or ConexaoAnt. types_ ties each type to its period control and its
 * two PeriodPage entries. The active entry, found through the tab widgets, drives save, clear, F2,
 * the automatic run, export and import. Leaving a period page or closing the editor first settles
 * pending changes through leavePeriodPage, which may save. The grids mark a CONTA_SIOPS cell that
 * is empty or missing from the code list in cdsXML.
 */
#include "relationship/URelacionar.h"

#include "core/Routines.h"
#include "core/TestaBaseDados.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "data/Udm.h"
#include "dialogs/DialogParts.h"
#include "dialogs/FocusColor.h"
#include "dialogs/PageControl.h"
#include "dialogs/QtMessageService.h"
#include "dialogs/UAguardeVista.h"
#include "dialogs/UDMImg.h"
#include "relationship/logic/CodeList.h"
#include "relationship/logic/ExportaImporta.h"
#include "relationship/logic/Propagacao.h"
#include "relationship/logic/RelacionamentoAutomatico.h"
#include "relationship/ULista.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

namespace siops {

// Points at the live editor; the constructor sets it, and the destructor clears it only while it
// still points at that editor.
TFRelacionar* FRelacionar = nullptr;

namespace {

const QColor kOddRow(0xDF, 0xDF, 0xCE);
const QColor kEvenRow(0xF9, 0xF9, 0xF7);
// Background of a CONTA_SIOPS cell that isBadCode rejects.
const QColor kBadCode(0xFF, 0x80, 0x80);
const QColor kCurrentRow(0xFF, 0xB1, 0x64);
// Backgrounds of the current-exercise and previous-exercise sheets, which tell the two period tabs
// apart.
const QColor kCurrentExercise(0xB3, 0xE7, 0xFF);
const QColor kPreviousExercise(0xC1, 0xFF, 0xC1);
const QColor kTitleStart(0x40, 0x80, 0x80);
const QColor kTitleEnd(0x53, 0xA6, 0xA7);

const QString kDadosSemGravar = QStringLiteral("Existem Dados Sem Gravar, Deseja Gravar Antes de Fechar?");
const QString kAtencao = QStringLiteral("Atenção");

std::vector<DataGridColumn> relacionarColumns(RelacionarTipo tipo)
{
    std::vector<DataGridColumn> columns;
    // Columns are copied from relacionarKind, so the grid shows the kind's captions and widths in
    // its order.
    for (const RelacionarColumn& column : relacionarKind(tipo).columns)
        columns.push_back({column.field, column.caption, column.width});
    return columns;
}

// The kind's code list where "QORA.INI" places it at this moment: the file is read afresh at
// each use, so a new auxiliary-tables location counts from the next press of F2, automatic run
// or paint of a grid on, without reopening the editor.
QString currentCodeList(RelacionarTipo tipo)
{
    return codeListPath(relacionarKind(tipo).codeListFile);
}

QPushButton* plainButton(QWidget* parent, const char* name, const QString& caption, const QIcon& picture)
{
    // pictureButton builds the button, and this only takes Enter away from it.
    QPushButton* button = pictureButton(parent, name, caption, picture);
    // Enter belongs to the grids; no button of the editor is pressed by it.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

bool isBadCode(const Value& contaSiops, bool codeListInstalled, DataSet& codeList)
{
    // A null or empty account is always bad, whether or not a list is installed.
    if (contaSiops.isNull() || contaSiops.string().empty())
        return true;
    // A filled code is checked only when the list file exists. With no list installed, every
    // filled code passes and only empty ones are marked.
    return codeListInstalled && !isValidCode(codeList, contaSiops.string());
}

GridCellColors relacionarCellColors(const GridCell& cell, bool badCode)
{
    GridCellColors colors;
    colors.text = Qt::black;
    // Zebra by record number parity: record 1 uses kOddRow and record 2 uses kEvenRow. The
    // bad-code colour then overrides either.
    colors.background = cell.recNo % 2 == 1 ? kOddRow : kEvenRow;
    if (badCode)
        colors.background = kBadCode;
    if (cell.selected || cell.focused) {
        // The current-row colour spares column 0, so a bad code's red stays visible on the current
        // row; bold applies to every cell of it.
        if (cell.column != 0)
            colors.background = kCurrentRow;
        colors.bold = true;
    }
    return colors;
}

// Plain dataset names serve the current exercise on Conexao, and the _A names serve the previous
// one on ConexaoAnt. Each dataset is paired in types_ with the provider on the same connection.
TFRelacionar::TFRelacionar(Tdm& data, QWidget* parent)
    : QDialog(parent),
      cdsRECEITA(data.Conexao, RelacionarTipo::Receita),
      cdsRECEITA_A(data.ConexaoAnt, RelacionarTipo::Receita),
      cdsDESPESA(data.Conexao, RelacionarTipo::Despesa),
      cdsDESPESA_A(data.ConexaoAnt, RelacionarTipo::Despesa),
      cdsDEDUZ(data.Conexao, RelacionarTipo::Deducao),
      cdsDEDUZ_A(data.ConexaoAnt, RelacionarTipo::Deducao),
      dspRECEITA(relacionarProvider(data.Conexao, RelacionarTipo::Receita)),
      dspRECEITA_A(relacionarProvider(data.ConexaoAnt, RelacionarTipo::Receita)),
      dspDESPESA(relacionarProvider(data.Conexao, RelacionarTipo::Despesa)),
      dspDESPESA_A(relacionarProvider(data.ConexaoAnt, RelacionarTipo::Despesa)),
      dspDEDUZ(relacionarProvider(data.Conexao, RelacionarTipo::Deducao)),
      dspDEDUZ_A(relacionarProvider(data.ConexaoAnt, RelacionarTipo::Deducao)),
      cdsTEMP(data.Conexao),
      cdsTEMP_A(data.ConexaoAnt),
      data_(data)
{
    setObjectName(QStringLiteral("FRelacionar"));
    setWindowTitle(QStringLiteral("(QORA - SIOPS)"));
    // Unlike the picker, the editor keeps a close button; the close goes through reject and so
    // through the pending-change question.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(831, 643);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTitle());
    layout->addWidget(buildTypePages(), 1);
    layout->addWidget(buildBottom());
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    statusPanel_ = new QLabel(StatusBar1);
    StatusBar1->addWidget(statusPanel_, 1);
    layout->addWidget(StatusBar1);
    buildPopup();
    buildFileDialogs();
    centreOnScreen(this);
    // FRelacionar is set before FormCreate runs, so code reached from there can already find this
    // editor.
    FRelacionar = this;
    // The constructor ends with Conexao disconnected; nothing is opened until the dialog is shown.
    FormCreate();
}

TFRelacionar::~TFRelacionar()
{
    // The grids follow the page datasets, so they go first.
    delete RzPageControlTipo;
    // Another editor may have taken FRelacionar over since, and its pointer is then left alone.
    if (FRelacionar == this)
        FRelacionar = nullptr;
}

QWidget* TFRelacionar::buildTitle()
{
    PnTitulo = new QFrame(this);
    PnTitulo->setObjectName(QStringLiteral("PnTitulo"));
    PnTitulo->setFixedHeight(44);
    PnTitulo->setStyleSheet(QStringLiteral("QFrame#PnTitulo { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                                           " stop:0 %1, stop:1 %2); }")
                                .arg(kTitleStart.name(), kTitleEnd.name()));
    lblTitulo = new QLabel(PnTitulo);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setStyleSheet(QStringLiteral("color: white; font-family: Tahoma; font-weight: bold; font-size: 11pt;"));
    const TDMImg& images = pictures();
    // The automatic relationship button sits in the title bar; buildFileDialogs connects it, so it
    // must run after this method.
    BitRelacionar = plainButton(PnTitulo, "BitRelacionar", QStringLiteral("Executar o Relacionamento Automático"),
                                images.ImgGeral26x26.icon(4));
    auto* row = new QHBoxLayout(PnTitulo);
    row->setContentsMargins(10, 4, 8, 4);
    row->addWidget(lblTitulo, 1);
    row->addWidget(BitRelacionar);
    return PnTitulo;
}

QWidget* TFRelacionar::buildTypePages()
{
    RzPageControlTipo = new QTabWidget(this);
    RzPageControlTipo->setObjectName(QStringLiteral("RzPageControlTipo"));
    TabSheetReceita = new QWidget(RzPageControlTipo);
    TabSheetReceita->setObjectName(QStringLiteral("TabSheetReceita"));
    TabSheetDespesa = new QWidget(RzPageControlTipo);
    TabSheetDespesa->setObjectName(QStringLiteral("TabSheetDespesa"));
    TabSheetDeduz = new QWidget(RzPageControlTipo);
    TabSheetDeduz->setObjectName(QStringLiteral("TabSheetDeduz"));
    RzPageControlTipo->addTab(TabSheetReceita, QStringLiteral("Receita"));
    RzPageControlTipo->addTab(TabSheetDespesa, QStringLiteral("Despesa"));
    RzPageControlTipo->addTab(TabSheetDeduz, QStringLiteral("Deduções"));

    // Each type tab gets its own two-page control. Tab 0 is the current exercise and tab 1 is the
    // previous one, the order that activePeriodPage and turnPeriodPage rely on.
    RzPageControlR = periodControl(TabSheetReceita, "RzPageControlR");
    TabSheetR_BIM = periodSheet(RzPageControlR, "TabSheetR_BIM", kCurrentExercise);
    TabSheetR_ANU = periodSheet(RzPageControlR, "TabSheetR_ANU", kPreviousExercise);
    DBGridR_BIM = pageGrid(TabSheetR_BIM, "DBGridR_BIM", cdsRECEITA, RelacionarTipo::Receita);
    DBGridR_ANU = pageGrid(TabSheetR_ANU, "DBGridR_ANU", cdsRECEITA_A, RelacionarTipo::Receita);

    RzPageControlD = periodControl(TabSheetDespesa, "RzPageControlD");
    TabSheetD_BIM = periodSheet(RzPageControlD, "TabSheetD_BIM", kCurrentExercise);
    TabSheetD_ANU = periodSheet(RzPageControlD, "TabSheetD_ANU", kPreviousExercise);
    DBGridD_BIM = pageGrid(TabSheetD_BIM, "DBGridD_BIM", cdsDESPESA, RelacionarTipo::Despesa);
    DBGridD_ANU = pageGrid(TabSheetD_ANU, "DBGridD_ANU", cdsDESPESA_A, RelacionarTipo::Despesa);

    RzPageControlA = periodControl(TabSheetDeduz, "RzPageControlA");
    TabSheetA_BIM = periodSheet(RzPageControlA, "TabSheetA_BIM", kCurrentExercise);
    TabSheetA_ANU = periodSheet(RzPageControlA, "TabSheetA_ANU", kPreviousExercise);
    DBGridDEDUZ = pageGrid(TabSheetA_BIM, "DBGridDEDUZ", cdsDEDUZ, RelacionarTipo::Deducao);
    DBGridDEDUZ_ANU = pageGrid(TabSheetA_ANU, "DBGridDEDUZ_ANU", cdsDEDUZ_A, RelacionarTipo::Deducao);

    using P = RelacionarPeriodo;
    // The order here (Receita, Deducao, Despesa) differs from the tab order. The ...Changing
    // handlers pick types_[0], [1] and [2] by it, so a reorder must change them too. pages[0] must
    // be the Atual page.
    types_ = {{
        {RelacionarTipo::Receita,
         TabSheetReceita,
         RzPageControlR,
         {{{P::Atual, TabSheetR_BIM, DBGridR_BIM, &cdsRECEITA, &dspRECEITA},
           {P::Anterior, TabSheetR_ANU, DBGridR_ANU, &cdsRECEITA_A, &dspRECEITA_A}}}},
        {RelacionarTipo::Deducao,
         TabSheetDeduz,
         RzPageControlA,
         {{{P::Atual, TabSheetA_BIM, DBGridDEDUZ, &cdsDEDUZ, &dspDEDUZ},
           {P::Anterior, TabSheetA_ANU, DBGridDEDUZ_ANU, &cdsDEDUZ_A, &dspDEDUZ_A}}}},
        {RelacionarTipo::Despesa,
         TabSheetDespesa,
         RzPageControlD,
         {{{P::Atual, TabSheetD_BIM, DBGridD_BIM, &cdsDESPESA, &dspDESPESA},
           {P::Anterior, TabSheetD_ANU, DBGridD_ANU, &cdsDESPESA_A, &dspDESPESA_A}}}},
    }};
    // The change handlers run before a period tab turns and can refuse the turn through allow.
    RzPageControlR->setChangingHandler([this](int index, bool& allow) { RzPageControlRChanging(index, allow); });
    RzPageControlD->setChangingHandler([this](int index, bool& allow) { RzPageControlDChanging(index, allow); });
    RzPageControlA->setChangingHandler([this](int index, bool& allow) { RzPageControlAChanging(index, allow); });
    for (TypePage& type : types_) {
        for (PeriodPage& page : type.pages) {
            // Every page, not only Receita, refuses inserts through this one handler.
            page.dataSet->setBeforeInsert(&TFRelacionar::cdsRECEITABeforeInsert);
            // Each paint re-reads the code list path once. Cell checks during that paint reuse it
            // instead of reading the file per cell.
            page.grid->setPaintStarted([&type] { followCodeList(type); });
            page.grid->setCellColorRule([this, &type, &page](const GridCell& cell, GridCellColors& colors) {
                // Only column 0, the CONTA_SIOPS column, is checked against the code list.
                colors = relacionarCellColors(cell, cell.column == 0 && codeIsBad(type, page, cell.row));
            });
        }
    }
    return RzPageControlTipo;
}

PageControl* TFRelacionar::periodControl(QWidget* typeSheet, const char* name)
{
    auto* control = new PageControl(typeSheet);
    control->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(typeSheet);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(control);
    return control;
}

QWidget* TFRelacionar::periodSheet(PageControl* control, const char* name, const QColor& color)
{
    auto* sheet = new QWidget(control);
    sheet->setObjectName(QString::fromLatin1(name));
    sheet->setAutoFillBackground(true);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, color);
    sheet->setPalette(palette);
    // The tab text stays empty here; FormShow writes the period captions once MEXER is known.
    control->addTab(sheet, QString());
    return sheet;
}

DataGrid* TFRelacionar::pageGrid(QWidget* sheet, const char* name, DataSet& dataSet, RelacionarTipo tipo)
{
    auto* grid = new DataGrid(sheet);
    grid->setObjectName(QString::fromLatin1(name));
    setTag(grid, kTagLeftAlone);
    grid->setDataSet(dataSet, relacionarColumns(tipo));
    grid->setTitleColors(kTitleEnd, kTitleStart, QColor(0x33, 0x62, 0x73), Qt::white);
    grid->setBackgroundColor(kEvenRow);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter sees each grid's keys so that F2 can open the picker.
    grid->installEventFilter(this);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& at) { PopLimpar->popup(grid->viewport()->mapToGlobal(at)); });
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(grid);
    return grid;
}

QWidget* TFRelacionar::buildBottom()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("PnBotoes"));
    const TDMImg& images = pictures();
    BntExportar = plainButton(panel, "BntExportar", QStringLiteral("Exportar\nRelacionamento"),
                              images.ImgGeral26x26.icon(2));
    BntImportar = plainButton(panel, "BntImportar", QStringLiteral("Importar\nRelacionamento"),
                              images.ImgGeral26x26.icon(3));
    Label1 = new QLabel(QStringLiteral("F2 - Localizar a Conta do SIOPS"), panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("font-weight: bold;"));
    btnOK = plainButton(panel, "btnOK", QStringLiteral("&Salvar"), images.ImgGeral26x26.icon(0));
    btncancelar = plainButton(panel, "btncancelar", QStringLiteral("&Fechar"), images.ImgGeral26x26.icon(1));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 6, 6, 6);
    row->addWidget(BntExportar);
    row->addWidget(BntImportar);
    row->addSpacing(12);
    row->addWidget(Label1);
    row->addStretch(1);
    row->addWidget(btnOK);
    row->addWidget(btncancelar);
    // Both handlers go through reportingErrors, so an error raised while saving or closing is
    // reported instead of escaping the slot.
    connect(btnOK, &QPushButton::clicked, this, reportingErrors(this, &TFRelacionar::btnOKClick));
    connect(btncancelar, &QPushButton::clicked, this, reportingErrors(this, &TFRelacionar::btncancelarClick));
    return panel;
}

void TFRelacionar::buildPopup()
{
    PopLimpar = new QMenu(this);
    PopLimpar->setObjectName(QStringLiteral("PopLimpar"));
    // The clear action works on whichever period page is active, not on the grid that was
    // right-clicked.
    LimparaCampo1 = PopLimpar->addAction(pictures().ImgGeral26x26.icon(12), QStringLiteral("Limpar Campo [SIOPS]"));
    LimparaCampo1->setObjectName(QStringLiteral("LimparaCampo1"));
    connect(LimparaCampo1, &QAction::triggered, this, reportingErrors(this, &TFRelacionar::LimparaCampo1Click));
}

void TFRelacionar::FormCreate()
{
    // Runs at the end of construction.
    data_.Conexao.disconnect();
}

void TFRelacionar::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fillWhenShown(this, event, [this] { FormShow(); });
}

void TFRelacionar::FormShow()
{
    // The wait window stays up for the whole of the loading below.
    WaitWindowScope wait;
    // Closing and reopening reads a fresh MEXER rather than a cached one.
    data_.qrCliente.close();
    data_.qrCliente.open();
    const QString mexer = data_.qrCliente.asText("MEXER");
    // The previous database's name is built from MEXER minus one: for a MEXER of "100" the test is
    // on QORA99.FDB.
    const bool anteriorAlcancavel =
        TESTA_BASE_DADOS(QStringLiteral("QORA%1.FDB").arg(wholeNumber(mexer) - 1), QStringLiteral("DA"));
    for (TypePage& type : types_) {
        for (PeriodPage& page : type.pages)
            type.periods->setTabText(type.periods->indexOf(page.sheet), relacionarPeriodCaption(page.periodo, mexer));
        // The previous-exercise tab is hidden when that database cannot be reached, so the user
        // cannot turn to it.
        type.periods->setPageTabVisible(1, anteriorAlcancavel);
    }
    TypePage& type = activeTypePage();
    // Only the active type's current page is opened here; other period pages are opened by reopen
    // when a tab turn is allowed.
    type.periods->setActivePage(0);
    reopen(type.pages[0]);
    // cdsXML is loaded here from the active type's list.
    loadCodeListOrWarn(cdsXML, currentCodeList(type.tipo));
}

TFRelacionar::TypePage& TFRelacionar::activeTypePage()
{
    for (TypePage& type : types_)
        if (type.sheet == RzPageControlTipo->currentWidget())
            return type;
    // With no type sheet current, Receita is used.
    return types_.front();
}

TFRelacionar::PeriodPage& TFRelacionar::activePeriodPage()
{
    TypePage& type = activeTypePage();
    // Any index other than 1, including -1 for a control with no page, maps to the
    // current-exercise page.
    return type.pages[type.periods->currentIndex() == 1 ? 1 : 0];
}

QString TFRelacionar::statusText() const
{
    return statusPanel_->text();
}

void TFRelacionar::reopen(PeriodPage& page)
{
    // Close then open re-runs the query, so the page shows what the database holds now and any
    // unsaved change is dropped.
    page.dataSet->close();
    page.dataSet->open();
    // The status bar shows the new row count, for example "12 Registro Encontrados...".
    statusPanel_->setText(registrosEncontrados(page.dataSet->recordCount()));
}

// A paint cannot stop to tell the user that "QORA.INI" cannot be read (a box over the grid would
// repaint it, which would fail again): the code check goes on against the list where the file
// last placed it, and F2 or the automatic relationship, which read the file in their own
// handlers, tell the user.
const QString& TFRelacionar::followCodeList(TypePage& type)
{
    // On a failed read the last good path is kept. Before any good read it is empty, exists() is
    // false, and only empty codes are marked.
    try {
        type.checkedCodeList = currentCodeList(type.tipo);
    } catch (const Error&) {
    }
    return type.checkedCodeList;
}

bool TFRelacionar::codeIsBad(TypePage& type, const PeriodPage& page, int row)
{
    // Mid-paint the path from setPaintStarted is reused; outside a paint it is read afresh.
    const QString& codeList = page.grid->painting() ? type.checkedCodeList : followCodeList(type);
    return isBadCode(page.dataSet->valueAt(row, 0), QFileInfo::exists(codeList), cdsXML);
}

void TFRelacionar::cdsRECEITABeforeInsert(DataSet&)
{
    // Throwing Abort cancels the insert.
    throw Abort();
}

void TFRelacionar::LimparaCampo1Click()
{
    DataSet& dataSet = *activePeriodPage().dataSet;
    try {
        dataSet.edit();
    } catch (const Abort&) {
        return; // an empty page: there is no account to clear
    }
    // Clearing sets CONTA_SIOPS to null, which isBadCode then marks and a later save writes.
    dataSet.setNull("CONTA_SIOPS");
    dataSet.post();
}

void TFRelacionar::btnOKClick()
{
    salvar();
}

// The save of the active period page. True when it was committed; false when the database
// refused rows, and then nothing of it was kept.
bool TFRelacionar::salvar()
{
    // The flag is cleared on every exit, whether by return or by a thrown error, so a later plain
    // "&Salvar" shows its message again.
    const auto clearFlag = qScopeGuard([this] { unsavedChanges_ = false; });
    PeriodPage& page = activePeriodPage();
    // The wait window stays up until the user has read how the save ended.
    WaitWindowScope wait;
    const SaveResult result = saveRelacionarPage(*page.dataSet, *page.provider);
    if (!result.committed()) {
        showBox(contasRecusadasMessage(result.refused), kAtencao, MessageIcon::Warning);
        return false;
    }
    // When salvar is reached from leavePeriodPage, unsavedChanges_ is true and the success box is
    // skipped; a plain "&Salvar" shows it.
    if (!unsavedChanges_)
        showBox(relacionarSavedMessage(page.periodo), kAtencao, MessageIcon::Information);
    return true;
}

// Asks about the pending changes of the active period page before the user leaves it, saving
// them on Yes. False when the user stays, every change still pending: the question went away
// without an answer, or the save asked for did not go through.
bool TFRelacionar::leavePeriodPage()
{
    // This sets the flag that salvar reads to skip its success box.
    unsavedChanges_ = activePeriodPage().dataSet->changeCount() > 0;
    if (!unsavedChanges_)
        return true;
    // Yes saves and leaves only when the save commits. No leaves and drops nothing here, since the
    // next reopen re-reads the page.
    switch (askYesNo(kDadosSemGravar, kAtencao, noWindow())) {
    case MessageAnswer::Yes:
        return salvar();
    case MessageAnswer::No:
        return true;
    default:
        // No leave happens, so the next "&Salvar" is an ordinary one again.
        unsavedChanges_ = false;
        return false;
    }
}

// The user stays on the page being left until its pending changes are settled: a save asked
// for that the database refused, or that failed, keeps the changes and the page in front.
void TFRelacionar::turnPeriodPage(TypePage& type, int index, bool& allowChange)
{
    // Refusal is set first, so an error thrown by leavePeriodPage or by the save leaves the page
    // where it is.
    allowChange = false;
    if (!leavePeriodPage())
        return;
    allowChange = true;
    WaitWindowScope wait;
    // The target page is reopened by index: 1 opens the previous exercise, and anything else opens
    // the current one.
    reopen(type.pages[index == 1 ? 1 : 0]);
}

void TFRelacionar::RzPageControlRChanging(int index, bool& allowChange)
{
    // types_[0] is Receita.
    turnPeriodPage(types_[0], index, allowChange);
}

void TFRelacionar::RzPageControlAChanging(int index, bool& allowChange)
{
    // types_[1] is Deducao, following the order set in buildTypePages rather than the tab order.
    turnPeriodPage(types_[1], index, allowChange);
}

void TFRelacionar::RzPageControlDChanging(int index, bool& allowChange)
{
    // types_[2] is Despesa.
    turnPeriodPage(types_[2], index, allowChange);
}

void TFRelacionar::btncancelarClick()
{
    if (!leavePeriodPage())
        return;
    // The flag lets the reject below close the dialog directly instead of asking again.
    leaveChecked_ = true;
    QDialog::reject();
}

void TFRelacionar::reject()
{
    if (leaveChecked_)
        QDialog::reject();
    else
        reportingErrors([this] { btncancelarClick(); });
}

// --- Manual choice, automatic relationship, relationship files --------------------------------

namespace {

// The database work of a run while the wait window tells the user to wait.
void underWaitWindow(const std::function<void()>& work)
{
    WaitWindowScope wait;
    work();
}

QFileDialog* relationshipFileDialog(QWidget* parent, const char* name, const QString& title,
                                    QFileDialog::AcceptMode mode)
{
    // Both dialogs list only .xml files.
    auto* dialog = new QFileDialog(parent, title, QString(), QStringLiteral("Arquivos de Exportação (*.xml)"));
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // No overwrite question is asked; an existing export file is chosen without confirmation.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return dialog;
}

// The open dialog of a text file also lets the user name the file's text encoding, as the
// product family's dialogs do. The import reads the file as the data packet it is, whatever is
// chosen here.
void offerTextEncoding(QFileDialog* dialog)
{
    // Only the non-native dialog has a Qt layout to add to.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    // Without a grid layout the encoding box is simply not offered.
    if (grid == nullptr)
        return;
    auto* encoding = new QComboBox(dialog);
    encoding->setObjectName(QStringLiteral("cbCodificacao"));
    encoding->addItems({QStringLiteral("ANSI"), QStringLiteral("ASCII"), QStringLiteral("Unicode"),
                        QStringLiteral("Big Endian Unicode"), QStringLiteral("UTF-8"), QStringLiteral("UTF-7")});
    auto* label = new QLabel(QStringLiteral("Codificação:"), dialog);
    label->setBuddy(encoding);
    // The label and the box go into a new row below the dialog's existing rows.
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(encoding, row, 1);
}

// The file the user chose in a dialog; empty when the user cancelled.
QString chosenFile(QFileDialog* dialog)
{
    // value(0) gives an empty string when nothing was selected, the same as a cancel.
    return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
}

} // namespace

void TFRelacionar::buildFileDialogs()
{
    SaveDialog1 = relationshipFileDialog(this, "SaveDialog1", QStringLiteral("Exportar Arquivos de Relacionamento"),
                                         QFileDialog::AcceptSave);
    OpenTextFileDialog1 = relationshipFileDialog(this, "OpenTextFileDialog1",
                                                 QStringLiteral("Importar Arquivos de Relacionamento"),
                                                 QFileDialog::AcceptOpen);
    offerTextEncoding(OpenTextFileDialog1);
    // These connections live here because the three buttons already exist: buildTitle and
    // buildBottom run before this method.
    connect(BitRelacionar, &QPushButton::clicked, this, reportingErrors(this, &TFRelacionar::BitRelacionarClick));
    connect(BntExportar, &QPushButton::clicked, this, reportingErrors(this, &TFRelacionar::BntExportarClick));
    connect(BntImportar, &QPushButton::clicked, this, reportingErrors(this, &TFRelacionar::BntImportarClick));
}

bool TFRelacionar::eventFilter(QObject* watched, QEvent* event)
{
    // F2 is handled, but the event is never consumed; every key still reaches the grid.
    if (event->type() == QEvent::KeyPress)
        for (TypePage& type : types_)
            for (PeriodPage& page : type.pages)
                if (page.grid == watched)
                    reportingErrors([&] { DBGridKeyDown(type, page, static_cast<QKeyEvent*>(event)->key()); });
    return QDialog::eventFilter(watched, event);
}

void TFRelacionar::DBGridKeyDown(TypePage& type, PeriodPage& page, int key)
{
    if (key != Qt::Key_F2)
        return;
    // The list path is read at each press, so a moved list counts from the next F2. The picker is
    // parented to the editor.
    chooseCodeByHand(*page.dataSet, type.tipo, currentCodeList(type.tipo),
                     [this](const PickerRequest& request) { return pickSiopsCode(request, this); });
}

void TFRelacionar::BitRelacionarClick()
{
    TypePage& type = activeTypePage();
    PeriodPage& page = activePeriodPage();
    // A previous-exercise page works with cdsTEMP_A on ConexaoAnt; a current one uses cdsTEMP.
    const bool anterior = page.periodo == RelacionarPeriodo::Anterior;
    // The run re-queries MEXER whenever it needs the exercise, rather than reusing the value read
    // in FormShow.
    const auto readExercise = [this] {
        data_.qrCliente.close();
        data_.qrCliente.open();
        return data_.qrCliente.asText("MEXER");
    };
    runAutomaticRelationship({*page.dataSet, type.tipo, anterior, anterior ? cdsTEMP_A : cdsTEMP, cdsXML,
                              currentCodeList(type.tipo), readExercise, underWaitWindow});
}

void TFRelacionar::BntExportarClick()
{
    const QString file = chosenFile(SaveDialog1);
    // A cancelled dialog gives an empty name and exports nothing.
    if (!file.isEmpty())
        exportRelationships(*activePeriodPage().dataSet, activeTypePage().tipo, cdsDADOS, exportFileName(file));
}

void TFRelacionar::BntImportarClick()
{
    const QString file = chosenFile(OpenTextFileDialog1);
    // The import runs only for a file that still exists when the dialog closes.
    if (!file.isEmpty() && QFileInfo::exists(file))
        importRelationships(*activePeriodPage().dataSet, activeTypePage().tipo, cdsDADOS, file, underWaitWindow);
}

void openRelacionar(Tdm& data, const RelacionarKind& kind, QWidget* parent)
{
    // The editor lives on the stack for one modal run; FRelacionar points at it until it is
    // destroyed.
    TFRelacionar editor(data, parent);
    // The editor is prepared for the requested kind before exec, so FormShow runs with that setup.
    prepareRelacionar(editor, kind);
    editor.exec();
}

} // namespace siops
