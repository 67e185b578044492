#pragma once

#include "core/db/SqlDataSet.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace siops {

class DataGrid;
struct GridCell;
struct GridCellColors;

// The entity search: the user picks one of the municipality's entities (TABEMPRESA), listed by
// name. The generation windows use it for their entity field, where no entity means the
// consolidated figures of all of them.
class TFrmPesquisaEmpresa : public QDialog {
    Q_OBJECT
public:
    // conexao: the current-exercise connection; parent: the calling window, which owns it.
    explicit TFrmPesquisaEmpresa(Connection& conexao, QWidget* parent = nullptr);
    ~TFrmPesquisaEmpresa() override;

    SqlDataSet cdsLocEmpresa;
    DataGrid* gridpesquisa;
    QPushButton* btnOk;
    QPushButton* BitBtn1;

    // The entity grid's colours: zebra rows by record number, the current row in gold.
    static void gridpesquisaDrawColumnCell(const GridCell& cell, GridCellColors& colors);

    // Lets the user pick an entity; on OK puts its code into entityField and its name into
    // nameLabel, which stay as they were otherwise. The entity field takes the focus after.
    static void pick(Connection& conexao, QWidget* caller, QLineEdit* entityField, QLabel* nameLabel);

public slots:
    void gridpesquisaDblClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
};

// The entity search while it is shown.
extern TFrmPesquisaEmpresa* FrmPesquisaEmpresa;

} // namespace siops
