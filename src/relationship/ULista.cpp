/*
 * Runs the modal SIOPS code picker. pickSiopsCode loads a code list file into TFLista's dataset,
 * indexes it by CODIGO, fills the title, code box and status line from the request, and runs the
 * dialog. Typing in the code box, Enter in either box and the search button all go to
 * searchCodeList, which filters by code prefix first and by description second. "&OK", Enter in
 * the list, or a double-click on a row with a TAG close the dialog with kConfirmed, and the
 * current row's CODIGO and TAG are returned. Any other ending returns nothing. keepListWhole and
 * listaCellColors guard and paint the list while it shows.
 */
#include "relationship/ULista.h"

#include "core/base/Ansi.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "core/dataset/DataPacket.h"
#include "core/dataset/DataSet.h"
#include "dialogs/DataGrid.h"
#include "dialogs/DialogParts.h"
#include "dialogs/Faces.h"
#include "dialogs/FocusColor.h"
#include "dialogs/QtMessageService.h"
#include "dialogs/UDMImg.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace siops {

namespace {

// Alternate zebra colours; listaCellColors chooses between these two by the parity of the record
// number.
const QColor kOddRow(0xDA, 0xDA, 0xC5);
const QColor kEvenRow(0xF9, 0xF9, 0xF7);
// Background for rows that hasNoKey flags.
const QColor kNoKeyRow(0x6A, 0xB5, 0xB5);
// Background for the selected or focused cell; it overrides both the zebra and the no-key colours.
const QColor kCurrentRow(0xFF, 0xB6, 0x6C);
const QColor kStatusStrip(0x40, 0x80, 0x80);

// The two results of the picker's modal run.
constexpr int kConfirmed = 1;
// pickSiopsCode tests only for kConfirmed, so kWentBack and any other exec result,
// QDialog::Rejected included, mean no pick.
constexpr int kWentBack = 2;

// A row whose CHAVE is empty or exactly "N" is one the user should look at twice.
bool hasNoKey(const Value& chave)
{
    // Null is tested first, so string() is only read from a value that holds one.
    return chave.isNull() || chave.string().empty() || chave.string() == "N";
}

// The SIOPS code picker: a code list narrowed by code prefix or description words, one row
// confirmed. It never changes the list: a row added is dropped at once, a deletion refused.
class TFLista : public QDialog {
public:
    explicit TFLista(QWidget* parent);
    ~TFLista() override;

    // The list the grid shows. It is a member, so it is destroyed before QDialog deletes its child
    // widgets; this is why the destructor removes the grid by hand.
    DataSet cdsDados;
    QLabel* pNome;
    QLabel* Label1;
    QLineEdit* edCodigo;
    QLabel* Label2;
    QLineEdit* edPesquisa;
    QPushButton* BitPesquisar;
    DataGrid* DBGrid1;
    QLabel* lblStatus;
    QToolButton* spHelp;
    QPushButton* btnOK;
    QPushButton* btncancelar;

    void BitPesquisarClick();
    void edCodigoChange();
    void DBGrid1DblClick();
    void spHelpClick();
    void btncancelarClick();

    // Esc and the window system's own close go back, as "&Voltar" does.
    void reject() override { btncancelarClick(); }

protected:
    // Routes keys of the two boxes and the grid, and double-clicks on the grid's viewport, to the
    // handlers below.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    bool edPesquisaKeyPress(QKeyEvent* key);
    bool edCodigoKeyDown(QKeyEvent* key);
    bool DBGrid1KeyPress(QKeyEvent* key);
    QWidget* searchRow();
    QWidget* statusStrip();
    QHBoxLayout* buttonRow();
};

// CustomizeWindowHint with only WindowTitleHint gives a title bar without a close button; the
// window system's close still arrives through reject.
TFLista::TFLista(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      pNome(new QLabel(QStringLiteral("..."), this)),
      Label1(new QLabel(QStringLiteral("Código:"), this)),
      edCodigo(new QLineEdit(this)),
      Label2(new QLabel(QStringLiteral("Descrição:"), this)),
      edPesquisa(new QLineEdit(this)),
      BitPesquisar(pictureButton(this, "BitPesquisar", QStringLiteral("Pesquisa"), pictures().ImgGeral26x26.icon(5))),
      DBGrid1(new DataGrid(this)),
      lblStatus(new QLabel(this)),
      spHelp(new QToolButton(this)),
      btnOK(pictureButton(this, "btnOK", QStringLiteral("&OK"), pictures().ImgGeral26x26.icon(8))),
      btncancelar(pictureButton(this, "btncancelar", QStringLiteral("&Voltar"), pictures().ImgGeral26x26.icon(9)))
{
    setObjectName(QStringLiteral("FLista"));
    setWindowTitle(QStringLiteral("LISTA"));
    // The size is fixed, so the layouts below only share out 743 by 457 and the user cannot resize
    // it.
    setFixedSize(743, 457);

    pNome->setObjectName(QStringLiteral("pNome"));
    pNome->setStyleSheet(QStringLiteral("QLabel { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #408080,"
                                        " stop:1 #53A6A7); color: #C0DCC0; font: bold 11pt 'Tahoma'; padding: 6px; }"));
    Label1->setObjectName(QStringLiteral("Label1"));
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    Label2->setObjectName(QStringLiteral("Label2"));
    edPesquisa->setObjectName(QStringLiteral("edPesquisa"));

    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    setTag(DBGrid1, kTagLeftAlone);
    // The widths are 96 for the code column and 615 for the description column, which together
    // fill most of the fixed width.
    DBGrid1->setDataSet(cdsDados, {{"CODIGO", QStringLiteral("Código"), 96},
                                   {"DESCRICAO", QStringLiteral("Descrição"), 615}});
    // The rule reads cdsDados through this on every paint, so the grid must not paint once the
    // dialog's members are gone.
    DBGrid1->setCellColorRule([this](const GridCell& cell, GridCellColors& colors) {
        listaCellColors(cdsDados, cell, colors);
    });

    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    spHelp->setObjectName(QStringLiteral("spHelp"));
    spHelp->setIcon(pictures().ImgGeral26x26.icon(10));
    spHelp->setAutoRaise(true);

    // Enter belongs to the boxes (search) and to the list (confirm), never to a default button.
    for (QPushButton* button : {BitPesquisar, btnOK, btncancelar}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(pNome);
    layout->addWidget(searchRow());
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(statusStrip());
    layout->addLayout(buttonRow());

    // This is installed in the constructor, before any list is loaded, so the guards hold from the
    // first row the picker shows.
    keepListWhole(cdsDados);

    edCodigo->installEventFilter(this);
    edPesquisa->installEventFilter(this);
    DBGrid1->installEventFilter(this);
    // A double-click anywhere on the list, on blank space too, judges the current row.
    DBGrid1->viewport()->installEventFilter(this);
    // Every change of text in the code box reruns the search, including the text pickSiopsCode
    // sets before the dialog runs.
    connect(edCodigo, &QLineEdit::textChanged, this, reportingErrors(this, &TFLista::edCodigoChange));
    connect(BitPesquisar, &QPushButton::clicked, this, reportingErrors(this, &TFLista::BitPesquisarClick));
    connect(spHelp, &QToolButton::clicked, this, reportingErrors(this, &TFLista::spHelpClick));
    // This path closes with kConfirmed without looking at TAG; only the double-click handler
    // checks for a title row.
    connect(btnOK, &QPushButton::clicked, this, [this] { reportingErrors([this] { done(kConfirmed); }); });
    connect(btncancelar, &QPushButton::clicked, this, reportingErrors(this, &TFLista::btncancelarClick));

    setTabOrder(edCodigo, edPesquisa);
    setTabOrder(edPesquisa, BitPesquisar);
    setTabOrder(BitPesquisar, DBGrid1);
    // Focus starts in the code box, so typing narrows the list at once and Down moves into it.
    edCodigo->setFocus();
    centreOnScreen(this);
}

TFLista::~TFLista()
{
    // The grid follows the list, so it goes first.
    delete DBGrid1;
}

QWidget* TFLista::searchRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addWidget(Label1);
    layout->addWidget(edCodigo, 1);
    layout->addWidget(Label2);
    layout->addWidget(edPesquisa, 3);
    layout->addWidget(BitPesquisar);
    return row;
}

QWidget* TFLista::statusStrip()
{
    auto* strip = new QWidget(this);
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, kStatusStrip);
    palette.setColor(QPalette::WindowText, Qt::yellow);
    strip->setPalette(palette);
    // The account being related is read here, accents and all, in bold Tahoma.
    lblStatus->setFont(screenFace(QStringLiteral("Tahoma"), 9, true));
    holdWholeLetters(lblStatus);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(lblStatus, 1);
    return strip;
}

QHBoxLayout* TFLista::buttonRow()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(6, 0, 6, 0);
    row->addWidget(spHelp);
    row->addStretch(1);
    row->addWidget(btnOK);
    row->addWidget(btncancelar);
    return row;
}

void TFLista::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fillWhenShown(this, event, [this] { FormShow(); });
}

void TFLista::FormShow()
{
    // The list is opened only once the dialog is shown.
    cdsDados.open();
}

bool TFLista::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool handled = false;
        // Enter in the grid confirms through btnOK.
        if (watched == DBGrid1)
            reportingErrors([&] { handled = DBGrid1KeyPress(key); });
        else if (watched == edCodigo || watched == edPesquisa)
            reportingErrors([&] { handled = edPesquisaKeyPress(key) || edCodigoKeyDown(key); });
        // Only a handled key is swallowed; every other key reaches the box or the grid as usual.
        if (handled)
            return true;
    }
    // Only a left double-click on the viewport counts. Returning true keeps the grid's own
    // double-click handling from also running.
    if (event->type() == QEvent::MouseButtonDblClick && watched == DBGrid1->viewport()
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        reportingErrors(this, &TFLista::DBGrid1DblClick)();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TFLista::edPesquisaKeyPress(QKeyEvent* key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // The search reads both boxes, so Enter in the description box still lets a typed code win.
    BitPesquisarClick();
    return true;
}

bool TFLista::edCodigoKeyDown(QKeyEvent* key)
{
    if (key->key() != Qt::Key_Down)
        return false;
    DBGrid1->setFocus();
    return true;
}

bool TFLista::DBGrid1KeyPress(QKeyEvent* key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Going through click() runs the same reportingErrors-wrapped handler that the button's own
    // signal runs.
    btnOK->click();
    return true;
}

void TFLista::BitPesquisarClick()
{
    searchCodeList(cdsDados, edCodigo->text(), edPesquisa->text());
}

void TFLista::edCodigoChange()
{
    BitPesquisarClick();
}

void TFLista::DBGrid1DblClick()
{
    // An empty TAG marks a title row, which cannot be chosen; the dialog stays open on it.
    if (cdsDados.asString("TAG").empty()) {
        showBox(QStringLiteral("A Conta Relacionada Não Pode Ser Título!"), QStringLiteral("Atenção"),
                MessageIcon::Information);
        return;
    }
    btnOK->click();
}

void TFLista::spHelpClick()
{
    showBox(QStringLiteral("Atulize o Arquivo XML, faça o Download do Módulo:\r\r"
                           "Arquivos Auxiliares (Tabdef)\r\r"
                           "Instale o Aplicativo "),
            QStringLiteral("ATENÇÃO"), MessageIcon::Information, this);
}

void TFLista::btncancelarClick()
{
    // Closing with kWentBack makes pickSiopsCode return no result.
    done(kWentBack);
}

} // namespace

QString descriptionSearchText(const QString& typed)
{
    // Only ASCII a to z are shifted by the distance between 'a' and 'A': "saúde" becomes "SAúDE".
    // An accented letter is therefore matched only in the case the user typed it.
    QString text = typed;
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return text;
}

void searchCodeList(DataSet& list, const QString& code, const QString& description)
{
    list.first();
    // A code wins: when both boxes hold text, only the prefix filter is used and the description
    // is ignored.
    if (!code.isEmpty()) {
        // The typed text is converted with toAnsi so that it compares against the list's ANSI
        // strings.
        list.setFilter(Filter::startsWith("CODIGO", toAnsi(code)));
        list.setFiltered(true);
    } else if (!description.isEmpty()) {
        // FilterCase::UpperField upper-cases the field side, which is why the typed side is
        // upper-cased by descriptionSearchText.
        list.setFilter(Filter::contains("DESCRICAO", toAnsi(descriptionSearchText(description)),
                                        FilterCase::UpperField));
        list.setFiltered(true);
    } else {
        // With both boxes empty the filter is cleared and turned off, so the whole list shows
        // again.
        list.setFilter(Filter());
        list.setFiltered(false);
    }
}

void keepListWhole(DataSet& list)
{
    // An inserted row is cancelled as soon as it appears. A delete is stopped by throwing Abort
    // before it happens.
    list.setAfterInsert([](DataSet& shown) { shown.cancel(); });  // cdsDadosAfterInsert
    list.setBeforeDelete([](DataSet&) { throw Abort(); });         // cdsDadosBeforeDelete
}

void listaCellColors(const DataSet& list, const GridCell& cell, GridCellColors& colors)
{
    // CHAVE is looked up by name for each cell. cell.row picks the dataset row, while cell.recNo
    // decides the zebra: record 1 is odd, record 2 is even.
    const bool noKey = hasNoKey(list.valueAt(cell.row, list.fieldIndex("CHAVE")));
    colors.text = Qt::black;
    colors.background = cell.recNo % 2 == 1 ? kOddRow : kEvenRow;
    if (noKey)
        colors.background = kNoKeyRow;
    // The current-row orange replaces the no-key colour, so bold is what still marks a no-key row
    // when it is current.
    if (cell.selected || cell.focused) {
        colors.background = kCurrentRow;
        colors.bold = noKey;
    }
}

std::optional<PickedCode> pickSiopsCode(const PickerRequest& request, QWidget* parent)
{
    // The dialog lives on the stack, and its dataset is read after exec returns, before the dialog
    // is destroyed.
    TFLista FLista(parent);
    loadFromFile(FLista.cdsDados, request.listFile);
    // The CODIGO index orders the list by code before the first search runs.
    FLista.cdsDados.setIndexFieldNames("CODIGO");
    FLista.pNome->setText(request.title);
    // When the request's code is not empty, setting it fires textChanged, so the list opens
    // already narrowed to that prefix.
    FLista.edCodigo->setText(request.code);
    FLista.lblStatus->setText(request.status);
    if (FLista.exec() != kConfirmed)
        return std::nullopt;
    // CODIGO and TAG are read from the current row, which is the row the user confirmed.
    return PickedCode{FLista.cdsDados.asString("CODIGO"), FLista.cdsDados.asString("TAG")};
}

} // namespace siops
