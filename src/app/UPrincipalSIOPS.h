#pragma once

#include "core/db/SqlDataSet.h"
#include "relationship/logic/RelacionarTipo.h"

#include <QDateTime>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolButton;

namespace siops {

class FocusColor;

// The word the product family's main module passes as the first argument when it starts this
// module. Compared exactly: no trimming, letter case counts.
inline constexpr const char* kLaunchToken = "Q8";

// The file name under which the module is installed beside the product family's other
// executables. When the running folder holds it, the caption tells the date of that file, so
// the user can see when the module was last updated. (On Windows the family ships it as
// "SIOPS_QORA8.EXE"; here the executable carries no extension.)
inline constexpr const char* kInstalledFileName = "SIOPS_QORA8";

// The design caption of the main window.
inline const QString kMainCaption =
    QStringLiteral("Gerador de Arquivos - SIOPS - Sistema de Informações sobre Orçamentos Públicos e Saúde");

// Whether the module was started by the main module: argument 1 is exactly the launch token.
bool launchTokenAccepted(const QStringList& arguments);

// The main window's caption for a module installed in folder: the design caption, followed by
// the date of the installed file and the version when that file is there.
QString mainCaption(const QString& folder, const QString& version);

// A file's date as the product family shows it: the regional short date, then the locale's long
// time unless the moment is exactly midnight.
QString dateTimeText(const QDateTime& moment);

// The captions of the two generation buttons for the exercise year (CADCLI.mexer): the annual
// files carry the previous exercise's execution, the bimonthly files the current exercise.
QString annualButtonCaption(const QString& mexer);
QString bimonthlyButtonCaption(const QString& mexer);

// The entity's settings row (CADCLI) as the main window reads it.
struct ClienteInfo {
    QString mexer; // the exercise year
    QString clnt1; // the entity's name
};

// Reads the settings row from qrCliente ("SELECT * FROM CADCLI"): opens it (an open dataset
// stays as it is), takes mexer and clnt1 of the current row and closes it again.
ClienteInfo readCliente(SqlDataSet& qrCliente);

// What the main window needs from the running process when it is shown.
struct StartupContext {
    QStringList arguments;  // argument 0 the executable, 1 the launch token, 2 the user's name
    QString executablePath;
    QString version;        // the executable's version, four dotted numbers
    std::function<ClienteInfo()> readCliente; // opens qrCliente, reads its row and closes it
};

enum class GenerationKind { Anual, Bimestral };

// The module's main window: an MDI parent with the black banner and its "Sair" button, the
// teal group bar with the annual and bimonthly generation buttons, the relationship menu and
// the status bar (exercise, entity, version, user).
class TfrmPrincipalSIOPS : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmPrincipalSIOPS(StartupContext context, QWidget* parent = nullptr);
    ~TfrmPrincipalSIOPS() override;

    using WindowFactory = std::function<QWidget*()>;
    using RelacionarOpener = std::function<void(const RelacionarKind&)>;
    // How the generation windows are made: the factory returns a new hidden window that frees
    // itself when closed.
    void setGenerationWindowFactory(GenerationKind kind, WindowFactory factory);
    // How the relationship editor is created, prepared for an entry, shown modally and freed.
    void setRelacionarOpener(RelacionarOpener opener);
    // While it answers true (a generation run is in progress and needs its window and the
    // connections) the main window neither closes nor closes or replaces its generation window,
    // and its menu entries open nothing.
    void setBusyCheck(std::function<bool()> busy);

    // Text of a status bar panel (0 exercise, 1 entity, 2 version, 3 user).
    QString panelText(int panel) const;
    QMdiArea* mdiArea() const { return mdiArea_; }

    QFrame* Panel1;
    QToolButton* SpeedButton1;
    QFrame* RzGroupBar1;
    QToolButton* spGeraAnual;
    QToolButton* spGeraBim;
    QMenuBar* MainMenu1;
    QMenu* Parametros1;
    QAction* SelecioneosVinculosqueDesejaUtilizar1;
    QMenu* RelacionamentodasTabelas1;
    QAction* Relacionamentoda1;
    QAction* RelacionamentodaReceitadeDeduoAdmDireta1;
    QAction* RelacionamentodaDespesaAdmDireta1;
    QStatusBar* StatusBar1;

signals:
    // The module is to end once control is back in the event loop.
    void terminationRequested();

public slots:
    void SpeedButton1Click();
    void spGeraAnualClick();
    void spGeraBimClick();
    void Relacionamentoda1Click();
    void RelacionamentodaReceitadeDeduoAdmDireta1Click();
    void RelacionamentodaDespesaAdmDireta1Click();
    void SelecioneosVinculosqueDesejaUtilizar1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void buildBanner();
    void buildGroupBar();
    void buildMenu();
    void buildStatusBar();
    void openGenerationWindow(GenerationKind kind);
    void openRelacionar(RelacionarTipo tipo);
    void setPanelText(int panel, const QString& text);
    bool busy() const;

    StartupContext context_;
    QMdiArea* mdiArea_;
    FocusColor* focusColor_;
    QList<QLabel*> panels_;
    std::map<GenerationKind, WindowFactory> generationFactories_;
    RelacionarOpener relacionarOpener_;
    std::function<bool()> busy_;
};

// The application's main window while it exists.
extern TfrmPrincipalSIOPS* frmPrincipalSIOPS;

} // namespace siops
