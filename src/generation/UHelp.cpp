#include "generation/UHelp.h"

#include "dialogs/DialogParts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace siops {

TfrmHelp* frmHelp = nullptr;

namespace {

constexpr int kPictureWidth = 555;
constexpr int kPictureHeight = 129;
constexpr int kTitleBarHeight = 30;
constexpr int kButtonSize = 21;
constexpr int kWindowButtonsLeft = kPictureWidth - 3 * (kButtonSize + 2) - 4;
const QColor kRed(0xE0, 0x10, 0x10);

// The collector's window buttons at the right of its title bar.
void drawWindowButtons(QPainter& painter)
{
    const int size = kButtonSize;
    int left = kWindowButtonsLeft;
    const char* glyphs[] = {"_", "\u25A1", "X"};
    for (int button = 0; button < 3; ++button, left += size + 2) {
        const QRect box(left, (kTitleBarHeight - size) / 2, size, size);
        painter.setPen(QColor(0xFF, 0xFF, 0xFF));
        painter.setBrush(button == 2 ? QColor(0xC8, 0x3C, 0x1E) : QColor(0x3A, 0x6E, 0xE0));
        painter.drawRoundedRect(box, 3, 3);
        painter.drawText(box, Qt::AlignCenter, QString::fromUtf8(glyphs[button]));
    }
}

// The collector's title bar in three pieces: what stands before the version number, the
// number, and its date. The exercise and bimester are ones the bimonthly run accepts, so that
// the picture shows a situation the user can really be in.
QStringList titlePieces()
{
    return {QStringLiteral("SIOPS - Municipal  |  Exercício: 2016  |  1º Bimestre  |  Versão "),
            QStringLiteral("3.1.0.2"), QStringLiteral(" de 18/03/2016")};
}

// The title bar's text, piece by piece, in the largest bold face up to 12 pixels that keeps it
// clear of the window buttons; returns the rectangle of the version number.
QRect drawTitle(QPainter& painter)
{
    const QStringList pieces = titlePieces();
    const int titleLeft = 30;
    const int room = kWindowButtonsLeft - 8 - titleLeft;
    QFont font(QStringLiteral("Tahoma"));
    font.setBold(true);
    for (int pixels = 12; pixels > 7; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(pieces.join(QString())) <= room)
            break;
    }
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int baseline = (kTitleBarHeight + metrics.ascent() - metrics.descent()) / 2;

    int left = titleLeft;
    QRect version;
    for (int piece = 0; piece < pieces.size(); ++piece) {
        const int width = metrics.horizontalAdvance(pieces[piece]);
        painter.setPen(Qt::white);
        painter.drawText(left, baseline, pieces[piece]);
        if (piece == 1)
            version = QRect(left, baseline - metrics.ascent(), width, metrics.height());
        left += width;
    }
    return version;
}

// The collector's health cross at the left of its title bar.
void drawProductIcon(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRect(7, 6, 18, 18), 3, 3);
    painter.setBrush(kRed);
    painter.drawRect(QRect(14, 9, 4, 12));
    painter.drawRect(QRect(10, 13, 12, 4));
}

void drawMenuBar(QPainter& painter)
{
    painter.fillRect(QRect(0, kTitleBarHeight, kPictureWidth, 20), QColor(0xEC, 0xE9, 0xD8));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int left = 8;
    for (const QString& menu : {QStringLiteral("Arquivo"), QStringLiteral("Cadastros"), QStringLiteral("Importação"),
                                QStringLiteral("Exportação"), QStringLiteral("Relatórios"), QStringLiteral("Ajuda")}) {
        painter.drawText(left, kTitleBarHeight + 14, menu);
        left += QFontMetrics(font).horizontalAdvance(menu) + 16;
    }
}

// The red mark: the number underlined, and an arrow from below pointing up at it.
void drawVersionMark(QPainter& painter, const QRect& version)
{
    painter.setPen(QPen(kRed, 2));
    painter.drawLine(version.left() - 2, version.bottom() + 1, version.right() + 2, version.bottom() + 1);

    const int x = version.center().x();
    const int tip = version.bottom() + 5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kRed);
    painter.drawRect(QRect(x - 3, tip + 14, 7, kPictureHeight - 8 - (tip + 14)));
    QPainterPath head;
    head.moveTo(x, tip);
    head.lineTo(x - 12, tip + 16);
    head.lineTo(x + 12, tip + 16);
    head.closeSubpath();
    painter.drawPath(head);
}

} // namespace

QString collectorTitleText()
{
    return titlePieces().join(QString());
}

QPixmap collectorVersionPicture()
{
    QPixmap picture(kPictureWidth, kPictureHeight);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient bar(0, 0, 0, kTitleBarHeight);
    bar.setColorAt(0, QColor(0x3D, 0x95, 0xFF));
    bar.setColorAt(0.5, QColor(0x00, 0x54, 0xE3));
    bar.setColorAt(1, QColor(0x00, 0x3D, 0xB8));
    painter.fillRect(QRect(0, 0, kPictureWidth, kTitleBarHeight), bar);
    drawProductIcon(painter);
    drawWindowButtons(painter);
    const QRect version = drawTitle(painter);
    drawMenuBar(painter);
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, kPictureWidth - 1, kPictureHeight - 1));
    drawVersionMark(painter, version);
    return picture;
}

TfrmHelp::TfrmHelp(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Ajuda"));
    setFixedSize(570, 144);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, kPictureWidth, kPictureHeight);
    Image1->setPixmap(collectorVersionPicture());
}

void showHelp(QWidget* parent)
{
    // A dialog with a parent opens centred on the parent's window.
    TfrmHelp help(parent);
    execShown(help, frmHelp);
}

} // namespace siops
