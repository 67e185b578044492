#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;

namespace siops {

// The picture that shows where the SIOPS collector displays its version number, the value the
// bimonthly window asks for: the collector's title bar (product, exercise, bimester, "Versão"
// and the version number with its date) with the number underlined in red and a red arrow
// pointing up at it. 555 × 129 pixels, drawn at run time.
QPixmap collectorVersionPicture();
// The text of the collector's title bar in that picture.
QString collectorTitleText();

// The filling-instructions window: the picture alone, with only a close box.
class TfrmHelp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHelp(QWidget* parent = nullptr);

    QLabel* Image1;
};

// The window while it is shown.
extern TfrmHelp* frmHelp;

// Shows the filling instructions modally over `parent`, centred on it, and frees them when
// they close.
void showHelp(QWidget* parent = nullptr);

} // namespace siops
