#pragma once

#include "generation/UGera.h"

namespace siops {

// The annual generation window: last year's execution beside this year's budget, for the
// collector's annual import.
class TfrmGerarAnual : public TfrmGerar {
    Q_OBJECT
public:
    explicit TfrmGerarAnual(Tdm& dm, QWidget* parent = nullptr);
    ~TfrmGerarAnual() override;

    QLabel* RzLabel1;
};

// The annual window while it is open.
extern TfrmGerarAnual* frmGerarAnual;

} // namespace siops
