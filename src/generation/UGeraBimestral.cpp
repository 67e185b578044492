#include "generation/UGeraBimestral.h"

#include "dialogs/QtMessageService.h"
#include "dialogs/UDMImg.h"
#include "generation/logic/SiopsSettings.h"
#include "generation/UHelp.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace siops {

TfrmGerarBimestral* frmGerarBimestral = nullptr;

TfrmGerarBimestral::TfrmGerarBimestral(Tdm& dm, QWidget* parent) : TfrmGerar(RunKind::Bimestral, dm, parent)
{
    setObjectName(QStringLiteral("frmGerarBimestral"));
    setWindowTitle(QStringLiteral("frmGerarBimestral"));

    RzGroupBox1 = new QGroupBox(QStringLiteral(" Selecione o Bimestre"), pTitulo);
    RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
    RzGroupBox1->setStyleSheet(QStringLiteral("QGroupBox { color: white; }"));
    auto* comboRow = new QHBoxLayout(RzGroupBox1);
    comboRow->setContentsMargins(4, 2, 4, 2);
    cboReferencia = new QComboBox(RzGroupBox1);
    cboReferencia->setObjectName(QStringLiteral("cboReferencia"));
    cboReferencia->addItems(bimesterItems());
    cboReferencia->setMaxVisibleItems(12);
    QFont courier(QStringLiteral("Courier New"), 8);
    courier.setBold(true);
    cboReferencia->setFont(courier);
    cboReferencia->setPlaceholderText(QStringLiteral(" <Escolha o Mês>"));
    cboReferencia->setCurrentIndex(-1);
    cboReferencia->setMinimumWidth(300);
    cboReferencia->installEventFilter(this);
    // With its list open the keys go to the list, where Down and Enter would pick a bimester.
    cboReferencia->view()->installEventFilter(this);
    comboRow->addWidget(cboReferencia);

    QLabel* title = titleLabel(QStringLiteral("SIOPS - BIMESTRAL"));
    titleRow_->addWidget(RzGroupBox1);
    titleRow_->addStretch();
    titleRow_->addWidget(title);
    titleRow_->addStretch();

    GroupBox3 = new QGroupBox(QStringLiteral(" Versão do SIOPS:"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto* versionRow = new QHBoxLayout(GroupBox3);
    edVersao = new QLineEdit(GroupBox3);
    edVersao->setObjectName(QStringLiteral("edVersao"));
    BitHelp = new QPushButton(GroupBox3);
    BitHelp->setObjectName(QStringLiteral("BitHelp"));
    BitHelp->setIcon(pictures().Img16x16.icon(15));
    BitHelp->setToolTip(QStringLiteral("Como o que preencher?"));
    versionRow->addWidget(edVersao);
    versionRow->addWidget(BitHelp);
    optionsRow_->addWidget(GroupBox3);

    RzSelectFolderDialog1->setWindowTitle(QStringLiteral("Selecione o Diretório"));
    connect(BitHelp, &QPushButton::clicked, this, reportingErrors(this, &TfrmGerarBimestral::BitHelpClick));
    frmGerarBimestral = this;
}

TfrmGerarBimestral::~TfrmGerarBimestral()
{
    if (frmGerarBimestral == this)
        frmGerarBimestral = nullptr;
}

GenerationOptions TfrmGerarBimestral::options() const
{
    GenerationOptions options = TfrmGerar::options();
    options.versao = edVersao->text();
    options.bimestre = cboReferencia->currentIndex();
    return options;
}

void TfrmGerarBimestral::showSettings(const SiopsSettings& settings)
{
    TfrmGerar::showSettings(settings);
    edVersao->setText(settings.versao);
}

void TfrmGerarBimestral::focusControl(RunControl control)
{
    if (control == RunControl::cboReferencia)
        cboReferencia->setFocus();
    else if (control == RunControl::edVersao)
        edVersao->setFocus();
    else
        TfrmGerar::focusControl(control);
}

bool TfrmGerarBimestral::eventFilter(QObject* watched, QEvent* event)
{
    const bool list = watched == cboReferencia->view();
    if ((watched == cboReferencia || list)
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride))
        return cboReferenciaKeyDown(static_cast<QKeyEvent*>(event), list);
    return TfrmGerar::eventFilter(watched, event);
}

// The bimester is chosen with the mouse from the list only: every key pressed in the combo or
// in its open list is swallowed, except those that move the focus on and Esc, which closes the
// list without a choice.
bool TfrmGerarBimestral::cboReferenciaKeyDown(QKeyEvent* event, bool inList)
{
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || (inList && key == Qt::Key_Escape))
        return false;
    event->accept();
    // In the open list Enter picks the row under the mouse already when it is offered as a
    // shortcut, so there even that offer is swallowed.
    return event->type() == QEvent::KeyPress || inList;
}

void TfrmGerarBimestral::BitHelpClick()
{
    showHelp(this);
}

} // namespace siops
