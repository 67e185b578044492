/*
 * Lets the user pick one of the municipality's entities from a grid sorted by name. The dialog
 * owns the data set cdsLocEmpresa, built on the given connection with the query below, and the
 * grid that shows it. pick creates the dialog and opens the data set before showing it. It then
 * runs the dialog modally, copies the code and name into the caller's controls on OK, and frees
 * the dialog. FrmPesquisaEmpresa points to the dialog only while pick runs.
 */
#include "dialogs/LocalizaEmpresa.h"

#include "dialogs/DataGrid.h"
#include "dialogs/DialogParts.h"
#include "dialogs/FocusColor.h"
#include "dialogs/QtMessageService.h"
#include "dialogs/UDMImg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace siops {

// Set by pick when it creates a search and reset to null when that search is freed.
TFrmPesquisaEmpresa* FrmPesquisaEmpresa = nullptr;

namespace {

const QString kCommandText = QStringLiteral("select EMPRESA, NOME, CODAUDESP \r\n"
                                            "from TABEMPRESA \r\n"
                                            "order by NOME");

const QColor kOddRow(0xEF, 0xEF, 0xE6);
const QColor kEvenRow(0xF7, 0xF7, 0xEF);
const QColor kCurrentRow(0xF7, 0xDE, 0x9C);

} // namespace

TFrmPesquisaEmpresa::TFrmPesquisaEmpresa(Connection& conexao, QWidget* parent)
    : QDialog(parent), cdsLocEmpresa(conexao, kCommandText), gridpesquisa(new DataGrid(this))
{
    setObjectName(QStringLiteral("FrmPesquisaEmpresa"));
    setWindowTitle(QStringLiteral("Pesquisa de Empresas"));
    resize(512, 297);

    gridpesquisa->setObjectName(QStringLiteral("gridpesquisa"));
    // Tag 99 makes FocusColor::paints refuse the grid, so the grid keeps its own row colours when
    // it takes the focus.
    setTag(gridpesquisa, kTagLeftAlone);
    gridpesquisa->setDataSet(cdsLocEmpresa, {{"EMPRESA", QStringLiteral("EMPRESA"), 0},
                                             {"NOME", QStringLiteral("NOME"), 413}});
    gridpesquisa->setTitleColors(QColor(0x53, 0xA6, 0xA7), QColor(0x40, 0x80, 0x80), QColor(0x33, 0x62, 0x73),
                                 Qt::white);
    gridpesquisa->setBackgroundColor(kOddRow);
    // The grid asks this rule for each cell's colours, so the zebra and current-row colours below
    // override the background set above.
    gridpesquisa->setCellColorRule(&TFrmPesquisaEmpresa::gridpesquisaDrawColumnCell);

    const OkCancelButtons buttons = okCancelButtons(this, QStringLiteral("&Ok"));
    btnOk = buttons.btnOk;
    BitBtn1 = buttons.BitBtn1;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(gridpesquisa, 1);
    layout->addLayout(buttons.row);

    centreOnScreen(this);

    // An error raised while accepting goes to the general error report instead of leaving through
    // Qt's frames.
    connect(btnOk, &QPushButton::clicked, this, [this] { reportingErrors([this] { accept(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on a row accepts the dialog, just as OK does.
    connect(gridpesquisa, &QAbstractItemView::doubleClicked, this,
            reportingErrors(this, &TFrmPesquisaEmpresa::gridpesquisaDblClick));
}

TFrmPesquisaEmpresa::~TFrmPesquisaEmpresa()
{
    // The grid follows the entity list, so it goes first. FormDestroy: the entity list lives
    // exactly as long as the search.
    delete gridpesquisa;
    cdsLocEmpresa.close();
}

void TFrmPesquisaEmpresa::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fillWhenShown(this, event, [this] { FormShow(); });
}

void TFrmPesquisaEmpresa::FormShow()
{
    cdsLocEmpresa.open();
}

void TFrmPesquisaEmpresa::gridpesquisaDblClick()
{
    accept();
}

void TFrmPesquisaEmpresa::gridpesquisaDrawColumnCell(const GridCell& cell, GridCellColors& colors)
{
    colors.text = Qt::black;
    // recNo 1, 3 and 5 get kOddRow, and 2 and 4 get kEvenRow. A selected or focused row takes
    // kCurrentRow instead, whatever its parity.
    colors.background = cell.recNo % 2 == 1 ? kOddRow : kEvenRow;
    if (cell.selected || cell.focused)
        colors.background = kCurrentRow;
}

void TFrmPesquisaEmpresa::pick(Connection& conexao, QWidget* caller, QLineEdit* entityField, QLabel* nameLabel)
{
    auto* search = new TFrmPesquisaEmpresa(conexao, caller);
    FrmPesquisaEmpresa = search;
    // The guard frees the search and clears the global on every way out of pick, including when
    // open() or exec() throws.
    struct Free {
        TFrmPesquisaEmpresa* search;
        ~Free()
        {
            delete search;
            FrmPesquisaEmpresa = nullptr;
        }
    } freeAfterwards{search};

    // The entity list is read before the search appears (its show handler then finds it open):
    // when the database refuses it, the error goes on to the caller's report and the search is
    // freed unseen, instead of waiting empty for an OK that would wipe the caller's entity.
    search->cdsLocEmpresa.open();
    if (search->exec() == QDialog::Accepted) {
        DataSet& entities = search->cdsLocEmpresa;
        // An OK over a closed or empty list clears both controls instead of leaving them as they
        // were.
        const bool hasRow = entities.isActive() && !entities.isEmpty();
        entityField->setText(hasRow ? entities.asText("EMPRESA") : QString());
        nameLabel->setText(hasRow ? entities.asText("NOME") : QString());
    }
    // The entity field takes the focus whether the search was accepted or cancelled.
    entityField->setFocus();
}

} // namespace siops
