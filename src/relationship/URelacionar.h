#pragma once

#include "core/dataset/DataSet.h"
#include "core/db/Provider.h"
#include "dialogs/DataGrid.h"
#include "relationship/logic/RelacionarPages.h"
#include "relationship/logic/RelacionarTipo.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QTabWidget>
#include <array>

class QAction;
class QFrame;
class QMenu;
class QPushButton;
class QStatusBar;
class QColor;
class QFileDialog;

namespace siops {

class PageControl;
class Tdm;

// Whether an account's SIOPS code is shown as bad: the account has none, or its kind's code
// list is installed and does not hold the code as a valid one. Without the list any code
// passes, since nothing can be judged.
bool isBadCode(const Value& contaSiops, bool codeListInstalled, DataSet& codeList);

// The colours of a cell of a relationship page: zebra rows by record number, a bad code's cell
// in red, and the current row bold with its other cells in orange, so that the code cell
// still shows whether the code is good.
GridCellColors relacionarCellColors(const GridCell& cell, bool badCode);

// The relationship editor: the user relates the municipality's revenue accounts, deduction
// accounts or expense categories, of the current exercise and of the previous one, to SIOPS
// codes. The main window opens it on one kind (hiding the other kinds' tabs); inside it a
// period page per exercise shows the accounts with their codes, the bad ones in red. Changes
// stay pending in the page's dataset until "&Salvar" writes them in one transaction.
class TFRelacionar : public QDialog {
    Q_OBJECT
public:
    // One exercise's page of a kind.
    struct PeriodPage {
        RelacionarPeriodo periodo;
        QWidget* sheet;
        DataGrid* grid;
        RelacionarPageDataSet* dataSet;
        Provider* provider;
    };
    // One kind's page with its two period pages (current exercise first).
    struct TypePage {
        RelacionarTipo tipo;
        QWidget* sheet;
        PageControl* periods;
        std::array<PeriodPage, 2> pages;
        // Where "QORA.INI" placed the kind's code list when the code check last looked: at the
        // start of every paint of a grid of this page, and for every cell judged outside a
        // paint. When "QORA.INI" cannot be read then, the check keeps the place it had.
        QString checkedCodeList = {};
    };

    // FormCreate: disconnects the current exercise's connection, so the editor works on a
    // fresh one.
    explicit TFRelacionar(Tdm& data, QWidget* parent = nullptr);
    ~TFRelacionar() override;

    QFrame* PnTitulo;
    QLabel* lblTitulo;
    QPushButton* BitRelacionar;
    QTabWidget* RzPageControlTipo;
    QWidget* TabSheetReceita;
    QWidget* TabSheetDespesa;
    QWidget* TabSheetDeduz;
    PageControl* RzPageControlR;
    PageControl* RzPageControlD;
    PageControl* RzPageControlA;
    QWidget* TabSheetR_BIM;
    QWidget* TabSheetR_ANU;
    QWidget* TabSheetD_BIM;
    QWidget* TabSheetD_ANU;
    QWidget* TabSheetA_BIM;
    QWidget* TabSheetA_ANU;
    DataGrid* DBGridR_BIM;
    DataGrid* DBGridR_ANU;
    DataGrid* DBGridD_BIM;
    DataGrid* DBGridD_ANU;
    DataGrid* DBGridDEDUZ;
    DataGrid* DBGridDEDUZ_ANU;
    QPushButton* BntExportar;
    QPushButton* BntImportar;
    QLabel* Label1;
    QPushButton* btnOK;
    QPushButton* btncancelar;
    QStatusBar* StatusBar1;
    QMenu* PopLimpar;
    QAction* LimparaCampo1;
    QFileDialog* SaveDialog1;          // where a relationship file is exported to
    QFileDialog* OpenTextFileDialog1;  // which relationship file is imported

    // The page datasets (current exercise on Conexao, previous on ConexaoAnt) and the providers
    // that write their changed codes back.
    RelacionarPageDataSet cdsRECEITA;
    RelacionarPageDataSet cdsRECEITA_A;
    RelacionarPageDataSet cdsDESPESA;
    RelacionarPageDataSet cdsDESPESA_A;
    RelacionarPageDataSet cdsDEDUZ;
    RelacionarPageDataSet cdsDEDUZ_A;
    Provider dspRECEITA;
    Provider dspRECEITA_A;
    Provider dspDESPESA;
    Provider dspDESPESA_A;
    Provider dspDEDUZ;
    Provider dspDEDUZ_A;
    // The kind's SIOPS code list, loaded when the window is shown.
    DataSet cdsXML;
    // Queries of no fixed text on each exercise, for the automatic relationship.
    SqlDataSet cdsTEMP;
    SqlDataSet cdsTEMP_A;
    // The rows of a relationship file being exported or imported.
    DataSet cdsDADOS;

    // The kind the main window opened the editor on, and the period page in front of the user.
    TypePage& activeTypePage();
    PeriodPage& activePeriodPage();
    // Set by a leave check that found pending changes; while set, a save says nothing on success.
    bool unsavedChanges() const { return unsavedChanges_; }
    // The status bar's one panel: the record count of the page last opened.
    QString statusText() const;

    // A page dataset never takes a new row: the attempt is abandoned without a word.
    static void cdsRECEITABeforeInsert(DataSet& dataSet);

public slots:
    // "&Salvar": saves the active period page.
    void btnOKClick();
    // "&Fechar" and Esc: asks about pending changes, then closes.
    void btncancelarClick();
    // "Limpar Campo [SIOPS]": the current account of the active period page loses its code.
    void LimparaCampo1Click();
    // Turning a period page: asks about the pending changes of the page being left, then reads
    // the page turned to afresh.
    void RzPageControlRChanging(int index, bool& allowChange);
    void RzPageControlDChanging(int index, bool& allowChange);
    void RzPageControlAChanging(int index, bool& allowChange);

    // Closing the window from its title bar or with Esc asks as "&Fechar" does.
    void reject() override;

    // F2 in any of the six grids, whatever the modifier keys: the code picker for the current
    // account of that grid's page, the chosen code passed on to the unrelated sub-accounts.
    void DBGridKeyDown(TypePage& type, PeriodPage& page, int key);
    // "Executar o Relacionamento Automático" on the active period page.
    void BitRelacionarClick();
    // "Exportar Relacionamento" and "Importar Relacionamento" on the active period page.
    void BntExportarClick();
    void BntImportarClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    QWidget* buildTitle();
    QWidget* buildTypePages();
    PageControl* periodControl(QWidget* typeSheet, const char* name);
    QWidget* periodSheet(PageControl* control, const char* name, const QColor& color);
    DataGrid* pageGrid(QWidget* sheet, const char* name, DataSet& dataSet, RelacionarTipo tipo);
    QWidget* buildBottom();
    void buildPopup();
    void buildFileDialogs();
    bool salvar();
    bool leavePeriodPage();
    void turnPeriodPage(TypePage& type, int index, bool& allowChange);
    void reopen(PeriodPage& page);
    static const QString& followCodeList(TypePage& type);
    bool codeIsBad(TypePage& type, const PeriodPage& page, int row);

    Tdm& data_;
    std::array<TypePage, 3> types_;
    QLabel* statusPanel_;
    bool unsavedChanges_ = false;
    bool leaveChecked_ = false;
};

// The relationship editor while it is shown.
extern TFRelacionar* FRelacionar;

// Prepares a freshly created relationship editor for one kind: its title, its type pages with
// their tabs hidden and the kind's page active, and the buttons the kind allows. Works on any
// editor with the members lblTitulo, RzPageControlTipo, TabSheetReceita, TabSheetDespesa,
// TabSheetDeduz, BitRelacionar, BntExportar and BntImportar.
template <class Editor>
void prepareRelacionar(Editor& editor, const RelacionarKind& kind)
{
    editor.lblTitulo->setText(kind.title);
    QTabWidget* pages = editor.RzPageControlTipo;
    for (QWidget* page : {static_cast<QWidget*>(editor.TabSheetReceita), static_cast<QWidget*>(editor.TabSheetDespesa),
                          static_cast<QWidget*>(editor.TabSheetDeduz)})
        pages->setTabVisible(pages->indexOf(page), false);
    QWidget* active = kind.tipo == RelacionarTipo::Receita   ? static_cast<QWidget*>(editor.TabSheetReceita)
                      : kind.tipo == RelacionarTipo::Deducao ? static_cast<QWidget*>(editor.TabSheetDeduz)
                                                             : static_cast<QWidget*>(editor.TabSheetDespesa);
    pages->setCurrentWidget(active);
    // Hiding a tab hides its page as well, and the page control does not show a page again
    // when it is already the current one (hiding every tab can leave the last page current).
    active->setVisible(true);
    editor.BitRelacionar->setVisible(kind.automaticAndFileButtons);
    editor.BntExportar->setVisible(kind.automaticAndFileButtons);
    editor.BntImportar->setVisible(kind.automaticAndFileButtons);
}

// Creates the editor, prepares it for the kind, shows it modally and frees it: what the main
// window's relationship menu does.
void openRelacionar(Tdm& data, const RelacionarKind& kind, QWidget* parent);

} // namespace siops
