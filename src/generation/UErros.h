#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>
#include <vector>

class QLabel;
class QLineEdit;
class QPagedPaintDevice;
class QPainter;
class QPlainTextEdit;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QToolButton;

namespace siops {

class DataSet;

// The entity's data at the head of every page of the inconsistency report.
struct CabecalhoRelatorio {
    QString lblNome;       // CADCLI.CLNT1
    QString lblEndereco;   // CADCLI.ENDERE
    QString lblCGC;        // CADCLI.CGC
    QString lblExercicio;  // "Exercício: " + CADCLI.MEXER

    friend bool operator==(const CabecalhoRelatorio&, const CabecalhoRelatorio&) = default;
};

// Opens the entity's settings (the one CADCLI row), reads the header from them and closes them.
CabecalhoRelatorio lerCabecalho(DataSet& qrCliente);

// The printed inconsistency report: on A4 portrait paper, every page begins with the header
// band (entity, address, tax number, exercise, the report's title and the page number), and
// the error text runs below it from page to page, wrapped at any character so that a long
// line of codes never runs off the paper.
class RelatorioErros {
public:
    CabecalhoRelatorio cabecalho;
    QString ppMemo1;  // the error text of the detail band

    // The text of each page as it is printed, header first, for the preview's search.
    QStringList pageTexts(QPagedPaintDevice& device) const;
    // Prints every page on the device, which must already hold the report's page layout.
    void paint(QPagedPaintDevice& device) const;
    // Gives the device the report's paper: A4 portrait with 6.35 mm margins all round.
    static void setPageLayout(QPagedPaintDevice& device);

private:
    struct Page {
        std::vector<QString> lines;
    };
    std::vector<Page> paginate(QPagedPaintDevice& device) const;
    QStringList headerTexts(int page, int pageCount) const;
    void paintHeader(QPainter& painter, double dotsPerMm, int page, int pageCount) const;
};

// The report pack's screen preview: the pages fitted to the window's width, with buttons to
// print them or write them to a PDF file, to go from page to page, and a text search that goes
// to the next page holding the text.
class TppPreview : public QDialog {
    Q_OBJECT
public:
    TppPreview(const RelatorioErros& relatorio, QWidget* parent = nullptr);
    ~TppPreview() override;

    QPrintPreviewWidget* preview;
    QLineEdit* edLocalizar;
    QToolButton* btnLocalizar;
    QToolButton* btnImprimir;
    QToolButton* btnPdf;
    QToolButton* btnPrimeira;
    QToolButton* btnAnterior;
    QToolButton* btnProxima;
    QToolButton* btnUltima;
    QLabel* lblPagina;

    int currentPage() const;
    int pageCount() const;
    // Writes every page into a PDF file.
    void writePdf(const QString& path) const;

public slots:
    // Goes to the first page after the current one (wrapping to the first page) whose text
    // holds the search text, letter case aside; stays put when no page holds it.
    void btnLocalizarClick();
    void btnImprimirClick();
    void btnPdfClick();

private:
    void goToPage(int page);
    void showPageNumber();

    const RelatorioErros& relatorio_;
    QPrinter* printer_;
};

// The inconsistency report window: the errors of a generation run in an editable memo, printed
// under the entity's header through the preview.
class TFrmErros : public QDialog {
    Q_OBJECT
public:
    explicit TFrmErros(QWidget* parent = nullptr);

    QLabel* Label2;
    QToolButton* SpeedButton1;
    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;  // "Imprimir"
    QPushButton* BitBtn2;  // "Sair"
    RelatorioErros Relatorio;

public slots:
    // Reads the header from dm.qrCliente and shows the report in the maximized preview.
    void BitBtn1Click();
    void BitBtn2Click();

private:
    // What the user typed into the memo is what prints.
    void RelatorioBeforePrint();
};

// The window while it is shown.
extern TFrmErros* FrmErros;

// Shows the inconsistency report window modally over `parent` with the errors of a run, and
// frees it when it closes.
void showErrorReport(const QString& errors, QWidget* parent = nullptr);

} // namespace siops
