/*
 * Shows the export's error text in a dialog and prints it as a paged A4 report. TFrmErros holds
 * the text in a memo. Its print button reads the report header from dm->qrCliente, copies the memo
 * into RelatorioErros and opens TppPreview modal and maximized. RelatorioErros wraps the text to
 * the memo width, splits it into pages below a fixed header band, and paints the header and lines
 * of each page. Painting, the preview's text search and PDF output all paginate the same way on
 * the device they are given. TppPreview owns a high-resolution printer that its preview widget
 * paints through.
 */
#include "generation/UErros.h"

#include "core/dataset/DataSet.h"
#include "data/Udm.h"
#include "dialogs/DialogParts.h"
#include "dialogs/QtMessageService.h"
#include "dialogs/UDMImg.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace siops {

// Passed to execShown by showErrorReport.
TFrmErros* FrmErros = nullptr;

namespace {

// The report's paper and bands, in millimetres.
constexpr double kMargin = 6.35;
// A4 height minus both margins: 297 − 12.7 = 284.3 mm.
constexpr double kPrintableHeight = 297.0 - 2 * kMargin;
// Memo lines start this far down the printable area, which leaves 284.3 − 32.808 = 251.492 mm for
// them.
constexpr double kHeaderBandHeight = 32.808;
constexpr double kRegionLeft = 10.054;
// 188.913 mm, the right edge on which the page number is aligned.
constexpr double kRegionRight = kRegionLeft + 178.859;
constexpr double kMemoLeft = 10.054;
constexpr double kMemoWidth = 178.594;
constexpr double kMmPerInch = 25.4;

// Used in the painted header, in the page texts that searches look through, and as the PDF title.
const QString kTitulo = QStringLiteral("RELATORIO DE ERROS EXPORTAÇÃO SAGRES");

// The report pack's fonts. The dot-matrix printer fonts of the original layout are drawn with
// the nearest faces of any printer: a typewriter face for "Draft 10cpi", a serif one for
// "Roman 20cpi".
QFont draftFont(int points)
{
    QFont font(QStringLiteral("Courier New"), points, QFont::Bold);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

QFont romanFont()
{
    QFont font(QStringLiteral("Times New Roman"), 8);
    font.setStyleHint(QFont::Serif);
    return font;
}

QFont memoFont()
{
    // The same face and size as Memo1. paginate measures line height with this font and
    // wrappedLines measures line widths with it.
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// The same text is painted and included in pageTexts, so a search can find a page by its number.
QString pageNumberText(int page, int pageCount)
{
    return QStringLiteral("Página %1 de %2").arg(page).arg(pageCount);
}

double dotsPerMm(const QPaintDevice& device)
{
    // Logical vertical DPI over 25.4. At 1200 dpi this is about 47.244 dots per millimetre;
    // callers use it for horizontal distances too.
    return device.logicalDpiY() / kMmPerInch;
}

// The memo's lines as printed: each line of the text wrapped at any character to the memo's
// width; an empty line of the text still takes its line on paper.
std::vector<QString> wrappedLines(const QString& text, QPaintDevice& device)
{
    // The memo width in the device's dots.
    const double width = kMemoWidth * dotsPerMm(device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    std::vector<QString> lines;
    QString normalized = text;
    // CRLF becomes LF before the split, so no '\r' stays at line ends. For example, "a\r\n\r\nb"
    // gives the three lines "a", "" and "b".
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& paragraph : normalized.split(u'\n')) {
        QTextLayout layout(paragraph, memoFont(), &device);
        layout.setTextOption(option);
        layout.beginLayout();
        bool empty = true;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // WrapAnywhere lets a break fall inside a word; each line is copied out of the
            // paragraph by its start and length.
            lines.push_back(paragraph.mid(line.textStart(), line.textLength()));
            empty = false;
        }
        layout.endLayout();
        // Adds an empty line when the layout made no lines, so blank lines of the text keep their
        // place on paper.
        if (empty)
            lines.emplace_back();
    }
    return lines;
}

} // namespace

CabecalhoRelatorio lerCabecalho(DataSet& qrCliente)
{
    // The four fields are read from the row the query is on after opening; the query is closed
    // again before returning.
    qrCliente.open();
    CabecalhoRelatorio cabecalho{qrCliente.asText("CLNT1"), qrCliente.asText("ENDERE"), qrCliente.asText("CGC"),
                                 QStringLiteral("Exercício: ") + qrCliente.asText("MEXER")};
    qrCliente.close();
    return cabecalho;
}

// --- RelatorioErros ---------------------------------------------------------------------

void RelatorioErros::setPageLayout(QPagedPaintDevice& device)
{
    // A4 portrait with 6.35 mm on every side. It is used for both the printer and the PDF writer,
    // so both get the same printable area.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Millimeter));
}

std::vector<RelatorioErros::Page> RelatorioErros::paginate(QPagedPaintDevice& device) const
{
    const double lineHeight = QFontMetricsF(memoFont(), &device).lineSpacing();
    // Lines per page is the body height in dots over the line spacing, and never less than 1. At
    // 1200 dpi, 251.492 mm is about 11881 dots; with a spacing of 190 dots, int(62.5) = 62 lines.
    const int linesPerPage =
        std::max(1, int((kPrintableHeight - kHeaderBandHeight) * dotsPerMm(device) / lineHeight));
    // There is always at least one page. An empty memo gives a single page with only the header.
    std::vector<Page> pages(1);
    if (ppMemo1.isEmpty())
        return pages;
    for (QString& line : wrappedLines(ppMemo1, device)) {
        // A new page starts only when a line remains and the current page is full, so no empty
        // page ends the report.
        if (int(pages.back().lines.size()) == linesPerPage)
            pages.emplace_back();
        pages.back().lines.push_back(std::move(line));
    }
    return pages;
}

QStringList RelatorioErros::headerTexts(int page, int pageCount) const
{
    return {cabecalho.lblNome, cabecalho.lblEndereco, cabecalho.lblCGC, cabecalho.lblExercicio, kTitulo,
            pageNumberText(page, pageCount)};
}

// One text per page: the header lines, then the body lines, joined by '\n'. Given the device the
// report is shown on, the pages match the painted ones.
QStringList RelatorioErros::pageTexts(QPagedPaintDevice& device) const
{
    const std::vector<Page> pages = paginate(device);
    QStringList texts;
    for (int page = 0; page < int(pages.size()); ++page) {
        QStringList lines = headerTexts(page + 1, int(pages.size()));
        lines.append(QStringList(pages[page].lines.begin(), pages[page].lines.end()));
        texts << lines.join(u'\n');
    }
    return texts;
}

void RelatorioErros::paintHeader(QPainter& painter, double mm, int page, int pageCount) const
{
    // Each text stands with the top of its line at the element's place.
    const auto draw = [&](const QFont& font, double left, double top, const QString& text) {
        painter.setFont(font);
        // drawText takes a baseline, so the ascent is added to put the top of the line at the
        // element's position.
        painter.drawText(QPointF(left * mm, top * mm + QFontMetricsF(font, painter.device()).ascent()), text);
    };
    draw(draftFont(12), 14.023, 10.319, cabecalho.lblNome);
    draw(romanFont(), 14.023, 15.610, cabecalho.lblEndereco);
    draw(romanFont(), 14.023, 20.108, cabecalho.lblCGC);
    draw(romanFont(), 55.563, 19.050, cabecalho.lblExercicio);
    draw(draftFont(10), 14.023, 24.606, kTitulo);

    // The page number is right-aligned on the region's right edge.
    const QString number = pageNumberText(page, pageCount);
    const QFont font = romanFont();
    const double width = QFontMetricsF(font, painter.device()).horizontalAdvance(number);
    // The text width is converted from dots back to millimetres before it is subtracted from the
    // right edge.
    draw(font, kRegionRight - width / mm, 23.813, number);
}

void RelatorioErros::paint(QPagedPaintDevice& device) const
{
    // Paginated on the device being painted, so the page count in the headers matches the pages
    // actually produced.
    const std::vector<Page> pages = paginate(device);
    const double mm = dotsPerMm(device);
    QPainter painter(&device);
    const QFont font = memoFont();
    const QFontMetricsF metrics(font, &device);
    for (int page = 0; page < int(pages.size()); ++page) {
        // The device already holds the first page, so newPage only comes before each later page.
        if (page > 0)
            device.newPage();
        paintHeader(painter, mm, page + 1, int(pages.size()));
        painter.setFont(font);
        double top = kHeaderBandHeight * mm;
        for (const QString& line : pages[page].lines) {
            painter.drawText(QPointF(kMemoLeft * mm, top + metrics.ascent()), line);
            top += metrics.lineSpacing();
        }
    }
}

// --- TppPreview -------------------------------------------------------------------------

namespace {

// Auto-raised tool buttons with 24×24 icons for the preview's toolbar.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& hint, const QIcon& picture)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setIcon(picture);
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    return button;
}

QIcon themeIcon(const char* name)
{
    // A 24-pixel picture from themePicture, which falls back to a glyph when the theme lacks the
    // icon.
    return QIcon(TDMImg::themePicture(QString::fromLatin1(name), 24));
}

} // namespace

TppPreview::TppPreview(const RelatorioErros& relatorio, QWidget* parent)
    : QDialog(parent, Qt::Window), relatorio_(relatorio), printer_(new QPrinter(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("ppPreview"));
    setWindowTitle(QStringLiteral("Visualização da Impressão"));
    // The page layout is set on the printer before the preview widget is built on it.
    RelatorioErros::setPageLayout(*printer_);

    const TImageList& impressao = pictures().ImgImpressao;
    btnImprimir = toolButton(this, "btnImprimir", QStringLiteral("Imprimir"), impressao.icon(0));
    btnPdf = toolButton(this, "btnPdf", QStringLiteral("Salvar em PDF"), themeIcon("document-save-as"));
    btnPrimeira = toolButton(this, "btnPrimeira", QStringLiteral("Primeira página"), themeIcon("go-first"));
    btnAnterior = toolButton(this, "btnAnterior", QStringLiteral("Página anterior"), themeIcon("go-previous"));
    btnProxima = toolButton(this, "btnProxima", QStringLiteral("Próxima página"), themeIcon("go-next"));
    btnUltima = toolButton(this, "btnUltima", QStringLiteral("Última página"), themeIcon("go-last"));
    lblPagina = new QLabel(this);
    lblPagina->setObjectName(QStringLiteral("lblPagina"));
    edLocalizar = new QLineEdit(QStringLiteral("<Texto a localizar>"), this);
    edLocalizar->setObjectName(QStringLiteral("edLocalizar"));
    edLocalizar->setMaximumWidth(220);
    // Index 7 of Img24x24 is the search picture.
    btnLocalizar = toolButton(this, "btnLocalizar", QStringLiteral("Localizar"), pictures().Img24x24.icon(7));

    preview = new QPrintPreviewWidget(printer_, this);
    preview->setObjectName(QStringLiteral("preview"));
    // Each update of the preview repaints the whole report on its printer, and paint paginates
    // again for it.
    connect(preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) { relatorio_.paint(*printer); });
    connect(preview, &QPrintPreviewWidget::previewChanged, this, &TppPreview::showPageNumber);

    auto* bar = new QHBoxLayout;
    for (QWidget* widget : std::initializer_list<QWidget*>{btnImprimir, btnPdf, btnPrimeira, btnAnterior, lblPagina,
                                                           btnProxima, btnUltima})
        bar->addWidget(widget);
    bar->addStretch();
    bar->addWidget(edLocalizar);
    bar->addWidget(btnLocalizar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(preview, 1);

    connect(btnImprimir, &QToolButton::clicked, this, reportingErrors(this, &TppPreview::btnImprimirClick));
    connect(btnPdf, &QToolButton::clicked, this, reportingErrors(this, &TppPreview::btnPdfClick));
    connect(btnLocalizar, &QToolButton::clicked, this, reportingErrors(this, &TppPreview::btnLocalizarClick));
    connect(edLocalizar, &QLineEdit::returnPressed, this, reportingErrors(this, &TppPreview::btnLocalizarClick));
    connect(btnPrimeira, &QToolButton::clicked, this, [this] { goToPage(1); });
    // goToPage clamps the page, so "previous" on page 1 and "next" on the last page stay where
    // they are.
    connect(btnAnterior, &QToolButton::clicked, this, [this] { goToPage(currentPage() - 1); });
    connect(btnProxima, &QToolButton::clicked, this, [this] { goToPage(currentPage() + 1); });
    connect(btnUltima, &QToolButton::clicked, this, [this] { goToPage(pageCount()); });

    preview->fitToWidth();
    // Sets the zoom, then asks for the first paint.
    preview->updatePreview();
}

TppPreview::~TppPreview()
{
    // The preview paints through the printer until it goes.
    delete preview;
    // preview has this dialog as parent, and its parent would delete it only after this body ends.
    // Deleting it here first removes it before the printer it paints through is deleted.
    delete printer_;
}

int TppPreview::currentPage() const
{
    return preview->currentPage();
}

int TppPreview::pageCount() const
{
    return preview->pageCount();
}

void TppPreview::goToPage(int page)
{
    // The upper bound is at least 1, so a preview with no pages never gives std::clamp a high
    // bound below its low one. Page 0 becomes 1, and pageCount()+1 becomes pageCount().
    preview->setCurrentPage(std::clamp(page, 1, std::max(1, pageCount())));
    // The page label is updated directly after the jump.
    showPageNumber();
}

void TppPreview::showPageNumber()
{
    lblPagina->setText(QStringLiteral("%1 / %2").arg(currentPage()).arg(pageCount()));
}

void TppPreview::btnLocalizarClick()
{
    const QString wanted = edLocalizar->text();
    if (wanted.isEmpty())
        return;
    // Paginated on the preview's own printer, so page indices match the pages shown.
    const QStringList pages = relatorio_.pageTexts(*printer_);
    // The search starts on the page after the current one, wraps around, and checks the current
    // page last. With 3 pages and page 2 shown, indices 2, 0 and 1 are tried, which are pages 3, 1
    // and 2. The match ignores case and also looks at the header texts.
    for (int step = 1; step <= pages.size(); ++step) {
        const int index = (currentPage() - 1 + step) % int(pages.size());
        if (pages[index].contains(wanted, Qt::CaseInsensitive)) {
            goToPage(index + 1);
            return;
        }
    }
    QApplication::beep();
}

void TppPreview::btnImprimirClick()
{
    // The print dialog sets up the same printer the preview uses. Cancelling prints nothing.
    QPrintDialog dialog(printer_, this);
    if (dialog.exec() == QDialog::Accepted)
        preview->print();
}

void TppPreview::btnPdfClick()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar em PDF"), QString(),
                                                      QStringLiteral("Arquivo PDF (*.pdf)"));
    // The file dialog gives an empty path when cancelled.
    if (!path.isEmpty())
        writePdf(path);
}

void TppPreview::writePdf(const QString& path) const
{
    // The PDF is paginated again against the writer's own resolution, with the same A4 layout.
    QPdfWriter writer(path);
    writer.setTitle(kTitulo);
    RelatorioErros::setPageLayout(writer);
    relatorio_.paint(writer);
}

// --- TFrmErros --------------------------------------------------------------------------

TFrmErros::TFrmErros(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmErros"));
    setWindowTitle(QStringLiteral("Relatório de Inconsistência"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(684, 443);

    auto* Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    // The "#Panel1" selector keeps the gradient on the panel alone; Label2 also sets a transparent
    // background of its own.
    Panel1->setStyleSheet(QStringLiteral(
        "#Panel1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #008080, stop:1 #B3E0E0); }"));
    Label2 = new QLabel(QStringLiteral("Relação de Erros da Exportação"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont titleFont(QStringLiteral("Tahoma"), 12, QFont::Bold);
    Label2->setFont(titleFont);
    Label2->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(themeIcon("dialog-warning"));
    SpeedButton1->setIconSize(QSize(24, 24));
    auto* header = new QHBoxLayout(Panel1);
    header->addWidget(SpeedButton1);
    header->addWidget(Label2, 1);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(QFont(QStringLiteral("Courier New"), 10));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Indices 2 and 8 of Img24x24 are the print and exit pictures.
    BitBtn1 = pictureButton(this, "BitBtn1", QStringLiteral("Imprimir"), pictures().Img24x24.icon(2));
    BitBtn2 = pictureButton(this, "BitBtn2", QStringLiteral("Sair"), pictures().Img24x24.icon(8));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(Panel1);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(6, 0, 6, 0);
    body->addWidget(Memo1, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    connect(BitBtn1, &QPushButton::clicked, this, reportingErrors(this, &TFrmErros::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmErros::BitBtn2Click);
    centreOnScreen(this);
}

void TFrmErros::BitBtn1Click()
{
    // The header is read and the memo copied before the preview is built, because the preview's
    // constructor already paints from Relatorio.
    Relatorio.cabecalho = lerCabecalho(dm->qrCliente);
    RelatorioBeforePrint();
    // The preview holds a reference to Relatorio and lives on the stack only while exec runs.
    TppPreview preview(Relatorio, this);
    // The whole screen from the start, also where no window manager maximizes.
    preview.setGeometry(screen()->availableGeometry());
    preview.setWindowState(Qt::WindowMaximized);
    preview.exec();
}

void TFrmErros::BitBtn2Click()
{
    close();
}

void TFrmErros::RelatorioBeforePrint()
{
    // The memo is read at print time, so edits made in it show in the report.
    Relatorio.ppMemo1 = Memo1->toPlainText();
}

void showErrorReport(const QString& errors, QWidget* parent)
{
    TFrmErros form(parent);
    // The errors are put into the memo before execShown runs the form.
    form.Memo1->setPlainText(errors);
    execShown(form, FrmErros);
}

} // namespace siops
