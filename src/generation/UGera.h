#pragma once

// What the annual and the bimonthly generation windows share: their controls, the settings file
// "SIOPSQORA.INI", the status list and its writer, and the view through which a run shows its
// progress. Each window adds only what is its own (the version label, the bimester combo and
// the collector version).

#include "generation/logic/GenerationRun.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QWidget>
#include <memory>

class QCheckBox;
class QFileDialog;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace siops {

struct SiopsSettings;
class Tdm;

// The state images of the status list, by status code: 0 red flag (incorrect data), 1 green
// flag (generated), 2 gear wheel (being filled), 3 white flag (nothing found), 4 chequered flag.
QIcon statusPicture(int index);

class TfrmGerar : public QWidget {
    Q_OBJECT
public:
    ~TfrmGerar() override;

    QLabel* pTitulo;
    QGroupBox* GroupBox2;
    QLineEdit* edCaminho;
    QPushButton* btnAbrir;
    QGroupBox* GroupBox4;
    QLineEdit* edEmpresa;
    QPushButton* btnEntidade;
    QLabel* lblNome;
    QGroupBox* GroupBox1;
    QLineEdit* edIBGE;
    QLabel* Label1;
    QCheckBox* chReceitas;
    QCheckBox* chDespesas;
    QLabel* lblStatus;
    QTreeWidget* lstStatus;
    QPlainTextEdit* Memo1;
    QProgressBar* GParte;
    QProgressBar* GTodos;
    QPushButton* btnGeraArq;
    QPushButton* btnVisualizar;
    QFileDialog* RzSelectFolderDialog1;

    // The window's datasets: the code list of the branch in progress and the generation
    // datasets, which keep their content from one run to the next.
    GenerationDataSets data;
    // The current item of the status list (the last one opened with "2").
    QTreeWidgetItem* ilst = nullptr;

    // The status list's writer: "2" opens a pass's item, "3" marks it as nothing found, "1"
    // completes it with its row count, the date and its error count.
    void ESCREVE_ESTATUS(const QString& ARQ, const QString& CONDICAO, int QuantasLin, int Erros);
    // The status code shown by an item's state image.
    static int stateOf(const QTreeWidgetItem* item);

    GenerationRun& run() { return *run_; }
    // The year of the last run (the window's field `ano`).
    const QString& ano() const { return run_->ano(); }

public slots:
    void btnAbrirClick();
    void btnEntidadeClick();
    void edEmpresaExit();
    void btnGeraArqClick();
    void btnVisualizarClick();

protected:
    TfrmGerar(RunKind kind, Tdm& dm, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The run's options as the controls hold them; the bimonthly window adds its own.
    virtual GenerationOptions options() const;
    // Shows the saved settings in the controls.
    virtual void showSettings(const SiopsSettings& settings);
    virtual void focusControl(RunControl control);
    // The window's title, bold on the gradient of pTitulo.
    QLabel* titleLabel(const QString& text);

    QHBoxLayout* titleRow_;   // inside pTitulo: the title in the middle
    QHBoxLayout* optionsRow_; // the output folder, then the bimonthly collector version

private:
    class RunView;
    void FormShow();
    void buildControls();
    void buildStatusArea(QVBoxLayout* column);
    void resetProgress();
    void paintProgress();

    Tdm& dm_;
    std::unique_ptr<RunView> view_;
    std::unique_ptr<GenerationRun> run_;
    QElapsedTimer lastPaint_;  // since the gauges were last drawn
    bool settingsShown_ = false; // an opening reads the settings file once, at its first showing
};

} // namespace siops
