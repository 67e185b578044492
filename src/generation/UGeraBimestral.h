#pragma once

#include "generation/UGera.h"

class QComboBox;

namespace siops {

// The bimonthly generation window: the current exercise from 1 January to the end of the
// chosen bimester, for the collector version the user names.
class TfrmGerarBimestral : public TfrmGerar {
    Q_OBJECT
public:
    explicit TfrmGerarBimestral(Tdm& dm, QWidget* parent = nullptr);
    ~TfrmGerarBimestral() override;

    QGroupBox* RzGroupBox1;
    QComboBox* cboReferencia;
    QGroupBox* GroupBox3;
    QLineEdit* edVersao;
    QPushButton* BitHelp;

public slots:
    void BitHelpClick();

protected:
    GenerationOptions options() const override;
    void showSettings(const SiopsSettings& settings) override;
    void focusControl(RunControl control) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool cboReferenciaKeyDown(QKeyEvent* event, bool inList);
};

// The bimonthly window while it is open.
extern TfrmGerarBimestral* frmGerarBimestral;

} // namespace siops
