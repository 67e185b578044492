/*
 * A dialog that picks which link groups count as expenses paid with linked resources. When shown,
 * it lists every link group used by a revenue account as a checkable "code - name" item, then
 * ticks the items whose codes are held in CADCLI.SIOPS_VINCULO. Saving joins the three-character
 * codes of the ticked items and writes them to CADCLI. The erase button clears that column in the
 * database at once and unticks every item. All database work goes through the connection given at
 * construction, which the dialog holds by reference, so that connection must outlive it.
 */
#include "dialogs/UVinculo.h"

#include "core/base/Ansi.h"
#include "core/base/MessageService.h"
#include "core/db/Connection.h"
#include "dialogs/DialogParts.h"
#include "dialogs/QtMessageService.h"
#include "dialogs/UDMImg.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace siops {

TFrmVinculo* FrmVinculo = nullptr;

namespace {

// qrVINCULO: the link groups that some revenue account uses.
const QString kSqlVinculos = QStringLiteral(
    "SELECT DISTINCT RECDIS.VINGRUPO, VINGRUPO.VINGRUPONOME FROM RECDIS INNER JOIN VINGRUPO ON "
    "VINGRUPO.VINGRUPO = RECDIS.VINGRUPO ORDER BY RECDIS.VINGRUPO");
// qrAux: the stored choice.
const QString kSqlStored = QStringLiteral("SELECT COALESCE(CADCLI.SIOPS_VINCULO,'') AS SIOPS_VINCULO FROM CADCLI");
// qrExecute: storing and clearing the choice. The codes travel as a parameter.
const QString kSqlStore = QStringLiteral("UPDATE CADCLI SET SIOPS_VINCULO = :SIOPS_VINCULO");
// NULL rather than an empty text; kSqlStored reads NULL back as '' through COALESCE, so a cleared
// choice gives no stored codes.
const QString kSqlClear = QStringLiteral("UPDATE CADCLI SET SIOPS_VINCULO = NULL");

// The width of one link-group code. The stored text and the item prefix both depend on it: the
// stored "001002" cuts into "001" and "002", and the item "001 - X" gives "001".
constexpr int kCodeLength = 3;

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* result = new QLabel(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    return result;
}

} // namespace

// The loop only takes a piece while three full characters remain. For "0010025" it takes starts 0
// and 3, then stops at 6 because 9 > 7, so the trailing "5" is dropped. An empty text gives an
// empty list.
QStringList storedLinkGroupCodes(const QString& stored)
{
    QStringList codes;
    for (int start = 0; start + kCodeLength <= stored.size(); start += kCodeLength)
        codes << stored.mid(start, kCodeLength);
    return codes;
}

// QString::left returns the whole text when it is shorter than three characters.
QString linkGroupCodeOf(const QString& itemText)
{
    return itemText.left(kCodeLength);
}

TFrmVinculo::TFrmVinculo(Connection& conexao, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), conexao_(conexao)
{
    setObjectName(QStringLiteral("FrmVinculo"));
    setWindowTitle(QStringLiteral("DESPESAS CUSTEADAS C/ RECURSO VINCULADO/"));
    setFixedSize(487, 425);

    lblTitulo = label(this, "lblTitulo", QStringLiteral("GRUPO DE VINCULOS"));
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblTitulo->setFixedHeight(28);
    lblTitulo->setStyleSheet(QStringLiteral("background: #008080; color: white; font-weight: bold; font-size: 11pt;"));

    QLabel* chooseLabel = label(this, "Label1",
                                QStringLiteral("Selecione os Grupos de Vinculos que deseja Utilizar para a geração do Arquivo:"));
    chooseLabel->setWordWrap(true); // the window has a fixed width
    QLabel* expensesLabel = label(this, "Label2", QStringLiteral("DESPESAS CUSTEADAS C/ RECURSO VINCULADO."));
    expensesLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));

    CheckVINCULO = new QListWidget(this);
    CheckVINCULO->setObjectName(QStringLiteral("CheckVINCULO"));
    CheckVINCULO->setUniformItemSizes(true);
    CheckVINCULO->setStyleSheet(QStringLiteral("QListWidget::item { height: 17px; }"));

    QLabel* note = label(this, "Label3",
                         QStringLiteral("Por padrão o sistema vai usar todos os VINCULOS que começarem  com 2 (dois)\n"
                                        "mesmo se não escolher nenhum vinculo acima.\n"
                                        "\n"
                                        "Se escolher algum o sistema ignora o critério citado acima e adota os "
                                        "vinculos selecionados."));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: blue;"));

    const TDMImg& images = pictures();
    // Index 47 of Img16x16 is the erase-selected-items picture.
    Button1 = pictureButton(this, "Button1", QStringLiteral("Apagar Itens Selecionados"), images.Img16x16.icon(47));
    const OkCancelButtons buttons = okCancelButtons(this, QStringLiteral("&Salvar"));
    btnOk = buttons.btnOk;
    BitBtn1 = buttons.BitBtn1;

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 8);
    body->addWidget(chooseLabel);
    body->addWidget(expensesLabel);
    // A stretch factor of 1 lets the list take all height the other rows leave in the fixed-size
    // window.
    body->addWidget(CheckVINCULO, 1);
    body->addWidget(note);
    body->addWidget(Button1, 0, Qt::AlignLeft);
    body->addLayout(buttons.row);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lblTitulo);
    layout->addLayout(body, 1);

    centreOnScreen(this);

    // Save and erase go through reportingErrors; the cancel button only rejects the dialog.
    connect(btnOk, &QPushButton::clicked, this, reportingErrors(this, &TFrmVinculo::btnOkClick));
    connect(Button1, &QPushButton::clicked, this, reportingErrors(this, &TFrmVinculo::Button1Click));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmVinculo::showEvent(QShowEvent* event)
{
    // The base handler runs first; fillWhenShown then decides from the event whether FormShow
    // runs.
    QDialog::showEvent(event);
    fillWhenShown(this, event, [this] { FormShow(); });
}

void TFrmVinculo::FormShow()
{
    // The order matters: tickStored matches stored codes against items already in the list, so run
    // before fillList it would tick nothing.
    fillList();
    tickStored();
}

void TFrmVinculo::fillList()
{
    const SqlResult groups = conexao_.select(kSqlVinculos);
    // Cleared before filling so that a second fill does not duplicate items.
    CheckVINCULO->clear();
    for (const auto& row : groups.rows) {
        auto* item = new QListWidgetItem(row.at(0).toText() + QStringLiteral(" - ") + row.at(1).toText(), CheckVINCULO);
        // Items can be checked and selected, but not edited.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TFrmVinculo::tickStored()
{
    const SqlResult stored = conexao_.select(kSqlStored);
    // Only the first CADCLI row is read; an empty table counts as nothing stored.
    const QString value = stored.rows.empty() ? QString() : stored.rows.front().at(0).toText();
    // Every item whose code matches is ticked, so duplicate group codes all get ticked. Stored
    // codes that no item carries are ignored.
    for (const QString& code : storedLinkGroupCodes(value))
        for (int index = 0; index < CheckVINCULO->count(); ++index)
            if (linkGroupCodeOf(CheckVINCULO->item(index)->text()) == code)
                setTicked(index, true);
}

QStringList TFrmVinculo::itemTexts() const
{
    QStringList texts;
    for (int index = 0; index < CheckVINCULO->count(); ++index)
        texts << CheckVINCULO->item(index)->text();
    return texts;
}

QStringList TFrmVinculo::tickedItems() const
{
    QStringList ticked;
    for (int index = 0; index < CheckVINCULO->count(); ++index)
        if (CheckVINCULO->item(index)->checkState() == Qt::Checked)
            ticked << CheckVINCULO->item(index)->text();
    return ticked;
}

// No bounds check: item must lie in 0..count()-1, because QListWidget::item returns null outside
// that range.
void TFrmVinculo::setTicked(int item, bool ticked)
{
    CheckVINCULO->item(item)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TFrmVinculo::btnOkClick()
{
    // "Salvar" closes the dialog with the OK result even when storing fails; the failure is
    // reported on the way out.
    struct CloseWithOk {
        QDialog* dialog;
        // Runs whenever btnOkClick leaves, whether normally after the message or through an
        // exception.
        ~CloseWithOk() { dialog->accept(); }
    } closeAfterwards{this};

    QString codes;
    // For example, ticked "001 - A" and "005 - B" give "001005", in list order.
    for (const QString& item : tickedItems())
        codes += linkGroupCodeOf(item);
    // With nothing ticked, no UPDATE runs and the stored value stays as it was; the success
    // message is still shown.
    if (!codes.isEmpty()) {
        SqlParams params;
        params.set(QStringLiteral("SIOPS_VINCULO"), Value(toAnsi(codes)));
        // The UPDATE has no WHERE clause, so it writes the codes into every CADCLI row.
        conexao_.execute(kSqlStore, params);
    }
    showMessage(QStringLiteral("Parâmetros Salvos Com Sucesso!"));
}

void TFrmVinculo::Button1Click()
{
    // The database is cleared before the ticks. If execute throws, the items stay ticked; the
    // clear does not wait for Save.
    conexao_.execute(kSqlClear);
    for (int index = 0; index < CheckVINCULO->count(); ++index)
        setTicked(index, false);
}

} // namespace siops
