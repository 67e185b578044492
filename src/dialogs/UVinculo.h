#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace siops {

class Connection;

// The link groups stored in CADCLI.SIOPS_VINCULO: their three-character codes concatenated with
// no separator. Cutting the stored text gives the codes; a last piece shorter than three
// characters is no code.
QStringList storedLinkGroupCodes(const QString& stored);
// The code of a list item ("001 - RECURSOS PRÓPRIOS"): its first three characters.
QString linkGroupCodeOf(const QString& itemText);

// Chooses which resource-link groups of the entity's revenue accounts count as expenses paid
// with linked resources, and stores the choice in CADCLI.SIOPS_VINCULO of the current exercise.
class TFrmVinculo : public QDialog {
    Q_OBJECT
public:
    // conexao: the current-exercise connection.
    explicit TFrmVinculo(Connection& conexao, QWidget* parent = nullptr);

    QLabel* lblTitulo;
    QListWidget* CheckVINCULO;
    QPushButton* Button1;
    QPushButton* btnOk;
    QPushButton* BitBtn1;

    // The items and which are ticked, in list order.
    QStringList itemTexts() const;
    QStringList tickedItems() const;
    void setTicked(int item, bool ticked);

public slots:
    void btnOkClick();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void fillList();
    void tickStored();

    Connection& conexao_;
};

// The dialog while it is shown.
extern TFrmVinculo* FrmVinculo;

} // namespace siops
