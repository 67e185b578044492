/*
 * Builds the application's image lists from the Adwaita icon theme and draws a lettered glyph
 * wherever a picture has no file. themePicture finds the theme folder among the generic data
 * locations and tries sizes in a fixed order. It scales what it finds to the requested size and
 * caches the result by name and size. makeList fills a list index by index, using the given
 * meanings and otherwise cycling through generalPictures. TDMImg builds all its lists once, at
 * construction. pictures() returns DMImg when it is set, else a fallback built on first use.
 */
#include "dialogs/UDMImg.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QStandardPaths>
#include <map>
#include <utility>

namespace siops {

// Null until set; pictures() builds its own instance while it is null.
TDMImg* DMImg = nullptr;

namespace {

// Pictures that fill the places of a list that carry no meaning of their own.
const QStringList generalPictures = {
    "x-office-document", "x-office-spreadsheet", "x-office-calendar", "folder", "folder-open",
    "document-new", "document-open", "document-save", "document-save-as", "document-print",
    "document-print-preview", "document-properties", "document-send", "edit-copy", "edit-cut",
    "edit-paste", "edit-delete", "edit-find", "edit-undo", "edit-redo", "go-previous", "go-next",
    "go-up", "go-down", "go-first", "go-last", "go-home", "view-refresh", "list-add", "list-remove",
    "system-run", "system-search", "help-browser", "dialog-information", "dialog-warning",
    "dialog-error", "emblem-default", "process-stop", "window-close", "application-exit",
    "system-users", "user-info", "text-x-generic", "zoom-in", "zoom-out", "appointment-new",
    "preferences-system", "accessories-calculator", "mail-attachment", "insert-link",
    "view-sort-ascending", "view-sort-descending", "security-high", "starred",
};

using Meanings = std::map<int, QString>;

// Each index takes its meaning when one is given, else generalPictures[index % 54].
// generalPictures holds 54 names, so index 60 of a list without a meaning there gets entry 6,
// "document-open". Indices past 53 repeat the cycle, and the cache loads each repeated name only
// once.
QVector<QIcon> buildList(int size, int count, const Meanings& meanings)
{
    QVector<QIcon> images;
    images.reserve(count);
    for (int index = 0; index < count; ++index) {
        const auto meaning = meanings.find(index);
        const QString name = meaning != meanings.end() ? meaning->second
                                                        : generalPictures.at(index % generalPictures.size());
        images.append(QIcon(TDMImg::themePicture(name, size)));
    }
    return images;
}

// The list is square: one size gives both the width and the height of its pictures.
TImageList makeList(const char* name, int size, int count, const Meanings& meanings = {})
{
    return TImageList(QString::fromLatin1(name), QSize(size, size), buildList(size, count, meanings));
}

QString themeRoot()
{
    // Located once per run. When no icons/Adwaita folder is found, the root is empty, themeFile
    // always returns empty, and every picture becomes a drawn glyph.
    static const QString root =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("icons/Adwaita"),
                               QStandardPaths::LocateDirectory);
    return root;
}

// The theme's file for a name, preferring the requested size and then larger ones, which
// scale down more cleanly than smaller ones scale up.
QString themeFile(const QString& iconName, int size)
{
    if (themeRoot().isEmpty())
        return QString();
    static const QStringList categories = {"legacy", "actions", "places", "mimetypes", "status",
                                           "devices", "apps", "emblems", "categories"};
    // The requested size is tried first, then the fixed list, so a size in that list is tried
    // twice. For 16 the order is 16, 24, 32, 48, 64, 96, 16.
    QList<int> sizes = {size, 24, 32, 48, 64, 96, 16};
    for (int candidate : sizes) {
        const QString folder = QStringLiteral("%1/%2x%2/").arg(themeRoot()).arg(candidate);
        for (const QString& category : categories) {
            // Example path: root + "/24x24/actions/document-save.png". The first category holding
            // the name wins, so a name present in two categories comes from the one listed
            // earlier.
            const QString path = folder + category + QLatin1Char('/') + iconName + QStringLiteral(".png");
            if (QFileInfo::exists(path))
                return path;
        }
    }
    return QString();
}

// A plain glyph: a teal rounded square with the name's first letter.
QPixmap drawnGlyph(const QString& iconName, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x00, 0x80, 0x80));
    painter.setPen(Qt::NoPen);
    // The square is inset by one pixel on each side, and its corner radius is a fifth of the size:
    // 3.2 pixels at 16.
    painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    QFont font;
    font.setBold(true);
    // Five eighths of the size, but never under 6 pixels: size 16 gives a 10-pixel letter, and
    // size 8 gives 6 instead of 5.
    font.setPixelSize(qMax(6, size * 5 / 8));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, iconName.left(1).toUpper());
    return pixmap;
}

} // namespace

TImageList::TImageList(QString name, QSize size, QVector<QIcon> images)
    : name_(std::move(name)), size_(size), images_(std::move(images))
{
}

QIcon TImageList::icon(int index) const
{
    // An index out of range gives a null icon instead of failing.
    return index >= 0 && index < count() ? images_.at(index) : QIcon();
}

QPixmap TDMImg::themePicture(const QString& iconName, int size)
{
    // Kept for the whole run: pixmaps must not outlive the GUI application at exit.
    static auto* cache = new QHash<QString, QPixmap>;
    // The size is part of the key, so "edit-find@16" and "edit-find@24" are cached apart.
    const QString key = iconName + QLatin1Char('@') + QString::number(size);
    const auto cached = cache->constFind(key);
    if (cached != cache->constEnd())
        return *cached;
    const QString file = themeFile(iconName, size);
    // A file that Qt cannot read gives a null pixmap and falls back to the glyph, just like a
    // missing file.
    QPixmap pixmap = file.isEmpty() ? QPixmap() : QPixmap(file);
    if (pixmap.isNull())
        pixmap = drawnGlyph(iconName, size);
    else if (pixmap.width() != size)
        pixmap = pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Glyphs are cached too, so each name and size pair is loaded or drawn only once per run.
    cache->insert(key, pixmap);
    return pixmap;
}

// Each list's picture size and count are fixed here. ImgCadastro26x26 and ImgGeral26x26 are built
// from 24-pixel pictures. Lists given no meanings take generalPictures in order from index 0.
TDMImg::TDMImg(QObject* parent)
    : QObject(parent),
      Img16x16(makeList("Img16x16", 16, 54,
                        {{0, "document-save"}, {1, "document-new"}, {2, "edit-delete"}, {3, "folder-open"},
                         {4, "document-print"}, {5, "application-exit"}, {6, "view-refresh"},
                         {7, "help-browser"}, {8, "emblem-default"}, {9, "process-stop"},
                         {15, "edit-find"}, {47, "edit-clear"}})),
      ImgImpressao(makeList("ImgImpressao", 24, 6,
                            {{0, "document-print"}, {1, "document-print-preview"}, {2, "document-page-setup"},
                             {3, "printer-printing"}, {4, "zoom-in"}, {5, "zoom-out"}})),
      ImgCadastro32x32(makeList("ImgCadastro32x32", 32, 39)),
      Img24x24(makeList("Img24x24", 24, 17,
                        {{0, "document-save"}, {1, "document-open"}, {2, "document-print"},
                         {3, "document-print-preview"}, {4, "emblem-default"}, {5, "process-stop"},
                         {6, "edit-delete"}, {7, "edit-find"}, {8, "application-exit"}})),
      ImgCadastro26x26(makeList("ImgCadastro26x26", 24, 19,
                                {{0, "emblem-default"}, {1, "document-new"}, {2, "process-stop"},
                                 {3, "document-save"}, {4, "edit-delete"}, {5, "edit-find"},
                                 {6, "document-properties"}, {7, "document-print"}, {8, "application-exit"},
                                 {9, "view-refresh"}, {10, "go-previous"}, {11, "go-next"}, {12, "go-first"},
                                 {13, "go-last"}, {14, "edit-undo"}, {15, "document-open"},
                                 {16, "help-browser"}, {17, "edit-clear"}, {18, "system-run"}})),
      ImgGeral32x32(makeList("ImgGeral32x32", 32, 99)),
      ImgGeral26x26(makeList("ImgGeral26x26", 24, 136,
                             {{0, "document-save"}, {1, "window-close"}, {2, "document-send"},
                              {3, "document-open"}, {4, "system-run"}, {5, "edit-find"}, {6, "view-refresh"},
                              {7, "edit-delete"}, {8, "emblem-default"}, {9, "process-stop"},
                              {10, "help-browser"}, {11, "document-print"}, {12, "edit-clear"},
                              {13, "x-office-spreadsheet"}, {14, "edit-undo"}})),
      ImgGeral48x48(makeList("ImgGeral48x48", 48, 2)),
      imgTCE(makeList("imgTCE", 32, 3, {{0, "system-run"}, {1, "document-save"}, {2, "document-print-preview"}})),
      ImgPopMenu(makeList("ImgPopMenu", 16, 2))
{
    setObjectName(QStringLiteral("DMImg"));
}

const TDMImg& pictures()
{
    if (DMImg != nullptr)
        return *DMImg;
    // Built on the first call made while DMImg is null and never freed. Calls made after DMImg is
    // set return DMImg instead.
    static const auto* fallback = new TDMImg; // lives to the end of the process, as DMImg would
    return *fallback;
}

} // namespace siops
