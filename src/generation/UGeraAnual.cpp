/*
 * Builds the annual window on the shared generation base. The title sits centred between two
 * stretches in the title row, with the version label at its right, and the open window is kept in
 * frmGerarAnual.
 */
#include "generation/UGeraAnual.h"

#include <QHBoxLayout>
#include <QLabel>

namespace siops {

TfrmGerarAnual* frmGerarAnual = nullptr;

TfrmGerarAnual::TfrmGerarAnual(Tdm& dm, QWidget* parent) : TfrmGerar(RunKind::Anual, dm, parent)
{
    setObjectName(QStringLiteral("frmGerarAnual"));
    setWindowTitle(QStringLiteral("frmGerarAnual"));
    QLabel* title = titleLabel(QStringLiteral("SIOPS - ANUAL"));
    RzLabel1 = new QLabel(QStringLiteral("Versão: 1.3.0"), pTitulo);
    RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
    titleRow_->addStretch();
    titleRow_->addWidget(title);
    titleRow_->addStretch();
    titleRow_->addWidget(RzLabel1);
    frmGerarAnual = this;
}

TfrmGerarAnual::~TfrmGerarAnual()
{
    // A later window may have taken the pointer, so only this window's own entry is cleared.
    if (frmGerarAnual == this)
        frmGerarAnual = nullptr;
}

} // namespace siops
