#pragma once

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QVector>

namespace siops {

// One picture list: pictures of one size, taken by index.
class TImageList {
public:
    TImageList(QString name, QSize size, QVector<QIcon> images);

    const QString& name() const { return name_; }
    QSize size() const { return size_; }
    int count() const { return int(images_.size()); }
    // The picture at index; an index out of range gives an empty icon.
    QIcon icon(int index) const;
    QPixmap pixmap(int index) const { return icon(index).pixmap(size_); }

private:
    QString name_;
    QSize size_;
    QVector<QIcon> images_;
};

// The image data module: the picture lists from which every window takes the pictures of its
// buttons. The pictures come from the Adwaita icon theme (Debian's adwaita-icon-theme); a
// picture the theme lacks is drawn as a plain glyph so that a button never stays blank.
//
// The indices that carry a meaning (what a window may pick), by list:
//   Img16x16          15 search/choose (folder, entity, help buttons), 47 erase selected items;
//                     0 save, 1 new, 2 delete, 3 open folder, 4 print, 5 exit, 6 refresh,
//                     7 help, 8 ok, 9 cancel
//   ImgImpressao       0 print, 1 print preview, 2 page set-up, 3 printing, 4 zoom in, 5 zoom out
//   Img24x24           2 print, 8 exit; 0 save, 1 open, 3 preview, 4 ok, 5 cancel, 6 delete,
//                     7 search
//   ImgCadastro26x26   0 ok, 1 new, 2 cancel, 3 save, 4 delete, 5 search, 6 edit, 7 print,
//                     8 exit, 9 refresh, 10 previous, 11 next, 12 first, 13 last, 14 undo,
//                     15 open, 16 help, 17 clear, 18 run
//   ImgGeral26x26      0 save, 1 close, 2 export, 3 import, 4 automatic run, 5 search,
//                     6 refresh, 7 delete, 8 ok, 9 cancel, 10 help, 11 print, 12 clear field,
//                     13 list, 14 undo
//   imgTCE             0 generate files, 1 save, 2 view the files
//   ImgGeral32x32, ImgGeral48x48, ImgCadastro32x32, ImgPopMenu: general pictures.
class TDMImg : public QObject {
    Q_OBJECT
public:
    explicit TDMImg(QObject* parent = nullptr);

    const TImageList Img16x16;
    const TImageList ImgImpressao;
    const TImageList ImgCadastro32x32;
    const TImageList Img24x24;
    const TImageList ImgCadastro26x26;
    const TImageList ImgGeral32x32;
    const TImageList ImgGeral26x26;
    const TImageList ImgGeral48x48;
    const TImageList imgTCE;
    const TImageList ImgPopMenu;

    // One picture of the theme by its name at a size, drawn as a glyph when the theme lacks it.
    static QPixmap themePicture(const QString& iconName, int size);
};

// The application's single image module (created at start-up, before the first window).
extern TDMImg* DMImg;

// The image module in use: DMImg, or one made on first use where no start-up ran (tests).
const TDMImg& pictures();

} // namespace siops
