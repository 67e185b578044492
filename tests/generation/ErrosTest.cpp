#include "Screens.h"
#include "ScratchInstallation.h"
#include "builder/FixtureDatabase.h"
#include "core/base/MessageService.h"
#include "data/Udm.h"
#include "generation/UErros.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace siops;

namespace {

// A run's errors long enough for several pages, with one line that appears nowhere else.
QString errorsOfManyPages(int lines, int markedLine)
{
    QStringList text;
    for (int line = 1; line <= lines; ++line)
        text << (line == markedLine ? QStringLiteral("Código 41112020000 sem correspondente na lista")
                                    : QStringLiteral("Erro %1: conta sem código SIOPS").arg(line));
    return text.join(u'\n');
}

QStringList pagesOf(const RelatorioErros& relatorio)
{
    QPrinter printer(QPrinter::HighResolution);
    RelatorioErros::setPageLayout(printer);
    return relatorio.pageTexts(printer);
}

// Presses "Imprimir" and acts on the preview once it is shown.
void printAndThen(TFrmErros& form, std::function<void(TppPreview&)> act)
{
    QTimer::singleShot(0, [act] {
        auto* preview = qobject_cast<TppPreview*>(QApplication::activeModalWidget());
        QVERIFY(preview != nullptr);
        act(*preview);
        preview->close();
    });
    form.BitBtn1->click();
}

// Presses "Imprimir" where the preview must not open: one that opens all the same is closed at
// once, so that the test fails on it instead of waiting in the preview. True when one opened.
bool printOpensAPreview(TFrmErros& form)
{
    bool opened = false;
    QTimer watcher;
    watcher.setSingleShot(true);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* preview = qobject_cast<TppPreview*>(QApplication::activeModalWidget())) {
            opened = true;
            preview->close();
        }
    });
    watcher.start(0);
    form.BitBtn1->click();
    return opened;
}

// The entity's settings made unreadable for a test's span: the module keeps them open from its
// start, so they are closed first, or the open dataset would go on giving the header.
class UnreadableHeader {
public:
    UnreadableHeader() : command_(dm->qrCliente.commandText())
    {
        dm->qrCliente.close();
        dm->qrCliente.setCommandText(QStringLiteral("SELECT * FROM CADCLI_AUSENTE"));
    }
    ~UnreadableHeader() { dm->qrCliente.setCommandText(command_); }
    UnreadableHeader(const UnreadableHeader&) = delete;
    UnreadableHeader& operator=(const UnreadableHeader&) = delete;

private:
    QString command_;
};

} // namespace

class ErrosTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::ScratchInstallation> installation_;
    std::unique_ptr<Tdm> module_;

private slots:
    void initTestCase()
    {
        installation_ = std::make_unique<testing::ScratchInstallation>(QStringLiteral("2014"));
        fixture::createYearDatabase(installation_->root() + QStringLiteral("ARQ2014"), 2014);
        module_ = std::make_unique<Tdm>();
    }
    void cleanupTestCase()
    {
        module_.reset();
        installation_.reset();
    }

    void windowShowsTheErrorsUnderItsTitle()
    {
        TFrmErros form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Relatório de Inconsistência"));
        QCOMPARE(form.size(), QSize(684, 443));
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(form.Label2->text(), QStringLiteral("Relação de Erros da Exportação"));
        QCOMPARE(form.BitBtn1->text(), QStringLiteral("Imprimir"));
        QCOMPARE(form.BitBtn2->text(), QStringLiteral("Sair"));
        QVERIFY(!form.Memo1->isReadOnly());
        QCOMPARE(form.Memo1->font().family(), QStringLiteral("Courier New"));
        form.Memo1->setPlainText(QStringLiteral("Código 41112020000 sem correspondente na lista"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        saveScreen(form, QStringLiteral("erros"));
    }

    // The header comes from the entity's settings, which are closed again; the preview opens
    // maximized on the first page, fitted to the page's width.
    void printingReadsTheHeaderAndOpensThePreview()
    {
        TFrmErros form;
        form.Memo1->setPlainText(QStringLiteral("Erro 1"));
        bool maximized = false, fitted = false;
        int pages = 0;
        printAndThen(form, [&](TppPreview& preview) {
            maximized = preview.windowState().testFlag(Qt::WindowMaximized);
            fitted = preview.preview->zoomMode() == QPrintPreviewWidget::FitToWidth;
            pages = preview.pageCount();
        });
        QVERIFY(maximized);
        QVERIFY(fitted);
        QCOMPARE(pages, 1);
        QCOMPARE(form.Relatorio.cabecalho,
                 (CabecalhoRelatorio{QStringLiteral("PREFEITURA MUNICIPAL DE SÃO JOSÉ"),
                                     QStringLiteral("PRAÇA DA MATRIZ, 100 - CENTRO"), QStringLiteral("46.523.015/0001-35"),
                                     QStringLiteral("Exercício: 2014")}));
        QVERIFY(!dm->qrCliente.isActive());
        QVERIFY(pagesOf(form.Relatorio).front().startsWith(
            QStringLiteral("PREFEITURA MUNICIPAL DE SÃO JOSÉ\nPRAÇA DA MATRIZ, 100 - CENTRO\n46.523.015/0001-35\n"
                           "Exercício: 2014\nRELATORIO DE ERROS EXPORTAÇÃO SAGRES\nPágina 1 de 1\nErro 1")));
    }

    // A header the database cannot give is reported; no preview opens and the window stays
    // ready to print again.
    void printingWhoseHeaderCannotBeReadIsReported()
    {
        ScopedScriptedMessages messages;
        TFrmErros form;
        {
            UnreadableHeader unreadable;
            QVERIFY(!printOpensAPreview(form));
        }
        QCOMPARE(messages.shown().size(), size_t(1));
        QCOMPARE(messages.shown().front().icon, MessageIcon::Error);
        QVERIFY(!dm->qrCliente.isActive());

        printAndThen(form, [](TppPreview&) {});
        QCOMPARE(form.Relatorio.cabecalho.lblExercicio, QStringLiteral("Exercício: 2014"));
    }

    // What the user typed after the window opened is what prints; an empty memo prints the
    // header alone.
    void theMemoAsTypedIsPrinted()
    {
        TFrmErros form;
        form.Memo1->setPlainText(QStringLiteral("Erro 1"));
        form.Memo1->setPlainText(QStringLiteral("Erro corrigido à mão"));
        printAndThen(form, [](TppPreview&) {});
        QCOMPARE(form.Relatorio.ppMemo1, QStringLiteral("Erro corrigido à mão"));

        form.Memo1->clear();
        printAndThen(form, [](TppPreview&) {});
        const QStringList pages = pagesOf(form.Relatorio);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages.front().endsWith(QStringLiteral("Página 1 de 1")));
    }

    // A long line of codes is cut at any character to the memo's width, nothing lost; the text
    // runs on from page to page below the header, which every page repeats.
    void longTextWrapsAndRunsOverPages()
    {
        RelatorioErros relatorio;
        const QString codes = QString(400, u'4');
        relatorio.ppMemo1 = codes + QStringLiteral("\n\n") + errorsOfManyPages(150, 0);
        const QStringList pages = pagesOf(relatorio);
        QVERIFY(pages.size() >= 3);
        const QStringList firstPage = pages.front().split(u'\n');
        const QStringList wrapped = firstPage.mid(6).filter(QRegularExpression(QStringLiteral("^4+$")));
        QVERIFY(wrapped.size() >= 3);
        QCOMPARE(wrapped.join(QString()), codes);
        QCOMPARE(firstPage.at(6 + wrapped.size()), QString());
        for (int page = 0; page < pages.size(); ++page)
            QVERIFY(pages[page].contains(QStringLiteral("Página %1 de %2").arg(page + 1).arg(pages.size())));
        QVERIFY(pages.back().endsWith(QStringLiteral("Erro 150: conta sem código SIOPS")));
    }

    // The search starts with its default text, goes to the page holding the text, letter case
    // aside, then on from there to the next one, and stays put when no page holds it.
    void findGoesToThePageHoldingTheText()
    {
        TFrmErros form;
        form.Memo1->setPlainText(errorsOfManyPages(300, 230));
        QString defaultText;
        int pageCount = 0, found = 0, foundAgain = 0, notFound = 0;
        printAndThen(form, [&](TppPreview& preview) {
            saveScreen(preview, QStringLiteral("preview"));
            defaultText = preview.edLocalizar->text();
            pageCount = preview.pageCount();
            preview.edLocalizar->setText(QStringLiteral("SEM CORRESPONDENTE"));
            preview.btnLocalizar->click();
            found = preview.currentPage();
            saveScreen(preview, QStringLiteral("preview-find"));
            preview.btnLocalizar->click();
            foundAgain = preview.currentPage();
            preview.edLocalizar->setText(QStringLiteral("texto que não existe"));
            preview.btnLocalizar->click();
            notFound = preview.currentPage();
        });
        QCOMPARE(defaultText, QStringLiteral("<Texto a localizar>"));
        const QStringList pages = pagesOf(form.Relatorio);
        QCOMPARE(pageCount, pages.size());
        QVERIFY(found > 1);
        QVERIFY(pages.at(found - 1).contains(QStringLiteral("sem correspondente")));
        QCOMPARE(pages.filter(QStringLiteral("sem correspondente")).size(), 1);
        QCOMPARE(foundAgain, found);
        QCOMPARE(notFound, found);
    }

    void previewWritesThePagesAsPdf()
    {
        RelatorioErros relatorio;
        relatorio.ppMemo1 = errorsOfManyPages(200, 0);
        TppPreview preview(relatorio);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("erros.pdf"));
        preview.writePdf(path);
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
                 qsizetype(pagesOf(relatorio).size()));
    }

    // "Sair" closes the window, which the opener then frees.
    void sairClosesTheWindow()
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            shown = FrmErros && FrmErros->isVisible() && FrmErros->Memo1->toPlainText() == QStringLiteral("Erro 7");
            FrmErros->BitBtn2->click();
        });
        showErrorReport(QStringLiteral("Erro 7"));
        QVERIFY(shown);
        QVERIFY(FrmErros == nullptr);
    }

    // "Imprimir" fails inside the shown report (the database cannot give the header): the error
    // reaches the general error report, the report stays up with its text, and "Sair" then closes
    // it and the opener frees it with its global.
    void anErrorWhileShownIsReportedAndTheWindowFreedWhenClosed()
    {
        ScopedScriptedMessages messages;
        UnreadableHeader unreadable;
        QPointer<TFrmErros> shown;
        bool previewOpened = false, upAfterTheError = false;
        QTimer::singleShot(0, [&] {
            shown = FrmErros;
            if (shown == nullptr) {
                // Whatever stands in its place goes, so that the test fails instead of waiting.
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
                return;
            }
            previewOpened = printOpensAPreview(*shown);
            upAfterTheError = FrmErros == shown && shown->isVisible() && QApplication::activeModalWidget() == shown
                              && shown->Memo1->toPlainText() == QStringLiteral("Erro 7");
            shown->BitBtn2->click();
        });
        showErrorReport(QStringLiteral("Erro 7"));
        QVERIFY(!previewOpened);
        QVERIFY(upAfterTheError);
        QCOMPARE(messages.shown().size(), size_t(1));
        QCOMPARE(messages.shown().front().icon, MessageIcon::Error);
        QCOMPARE(messages.shown().front().caption, QCoreApplication::applicationName());
        QVERIFY(messages.texts().front().contains(QStringLiteral("CADCLI_AUSENTE")));
        QVERIFY(FrmErros == nullptr);
        QVERIFY(shown.isNull());
    }
};

QTEST_MAIN(ErrosTest)
#include "ErrosTest.moc"
