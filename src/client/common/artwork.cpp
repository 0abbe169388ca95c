/*
 * Draws the compiled-in SVG and GIF resources into pixmaps and icons, handing out one shared copy
 * per resource and size. Each public function builds a key from the resource path and size and
 * passes a drawing lambda to sakli, which runs the lambda only on the first request and returns
 * the stored picture afterwards. Each drawing lambda calls varliklariYukle first, so the resources
 * are registered before a path is opened. The stored pictures are cleared when the application
 * object is torn down.
 */
#include "artwork.h"

#include <QApplication>
#include <QHash>
#include <QMovie>
#include <QPainter>
#include <QSvgRenderer>
#include <functional>

// Resources of a static library register only when asked for by name.
static void varliklariYukle()
{
    // A function-local static initialiser runs once even when several threads arrive together, so
    // the registration happens a single time.
    static const bool yuklendi = [] {
        Q_INIT_RESOURCE(orvel);
        return true;
    }();
    (void)yuklendi;
}

// The pictures drawn so far, by what and at which size.
template <class Resim>
static Resim sakli(const QString &anahtar, const std::function<Resim()> &ciz)
{
    // Allocated and never deleted, so the hash outlives static destruction; the post routine
    // empties it instead.
    static auto *resimler = new QHash<QString, Resim>;
    auto bulunan = resimler->constFind(anahtar);
    if (bulunan != resimler->constEnd())
        return *bulunan;
    if (resimler->isEmpty())  // the pictures go with the application that drew them
        qAddPostRoutine([] { resimler->clear(); });
    // A failed drawing (a null pixmap) is stored as well, so a broken path is not drawn again on
    // later requests.
    Resim resim = ciz();
    resimler->insert(anahtar, resim);
    return resim;
}

static QString boyutluAnahtar(const QString &yol, const QSize &boyut)
{
    // Example: ":/orvel/menu.svg" at 48x48 gives ":/orvel/menu.svg@48x48", so one file at two
    // sizes makes two entries.
    return QStringLiteral("%1@%2x%3").arg(yol).arg(boyut.width()).arg(boyut.height());
}

namespace orvel {

QPixmap SvgCiz(const QString &yol, const QSize &boyut)
{
    return sakli<QPixmap>(boyutluAnahtar(yol, boyut), [&]() -> QPixmap {
        varliklariYukle();
        QSvgRenderer cizici(yol);
        // An invalid or missing resource gives a null pixmap rather than a blank transparent one.
        if (!cizici.isValid())
            return {};
        QPixmap resim(boyut);
        resim.fill(Qt::transparent);
        QPainter boya(&resim);
        cizici.render(&boya);
        return resim;
    });
}

QPixmap DurumResmi(int indeks)
{
    // Checked before the file name is built, so only durum0 up to durum(DurumResmiSayisi-1) are
    // ever opened.
    if (indeks < 0 || indeks >= DurumResmiSayisi)
        return {};
    return SvgCiz(QStringLiteral(":/orvel/durum/durum%1.svg").arg(indeks), QSize(24, 24));
}

QIcon SekmeResmi(int indeks)
{
    static const QMap<int, QString> dosyalar = {
        {1, QStringLiteral("ekstre")},   {3, QStringLiteral("siparisler")}, {5, QStringLiteral("duyuru")},
        {6, QStringLiteral("kampanya")}, {7, QStringLiteral("bakiye")},     {8, QStringLiteral("sepet")},
        {10, QStringLiteral("yeniler")},
    };
    auto dosya = dosyalar.find(indeks);
    if (dosya == dosyalar.end())
        return {};
    return QIcon(SvgCiz(QStringLiteral(":/orvel/sekme/%1.svg").arg(*dosya), QSize(32, 32)));
}

QPixmap LogoResmi(const QSize &boyut)
{
    const QString yol = QStringLiteral(":/orvel/logo.svg");
    // The " fitted" suffix keeps this entry apart from an SvgCiz drawing of the same file and
    // size, which fills the whole box instead of fitting.
    return sakli<QPixmap>(boyutluAnahtar(yol, boyut) + QStringLiteral(" fitted"), [&] {
        varliklariYukle();
        QSvgRenderer cizici(yol);
        QPixmap resim(boyut);
        resim.fill(Qt::transparent);
        QPainter boya(&resim);
        // Proportional: fit the logo's own aspect into the box, centred.
        QSizeF dogal = cizici.defaultSize();
        QSizeF sigan = dogal.scaled(boyut, Qt::KeepAspectRatio);
        // Example: a 200x100 box and a 100x100 logo give sigan 100x100 and an area starting at x
        // 50, y 0.
        QRectF alan(QPointF((boyut.width() - sigan.width()) / 2, (boyut.height() - sigan.height()) / 2), sigan);
        cizici.render(&boya, alan);
        return resim;
    });
}

QIcon MenuResmi()
{
    return QIcon(SvgCiz(QStringLiteral(":/orvel/menu.svg"), QSize(48, 48)));
}
QIcon AraResmi()
{
    return QIcon(SvgCiz(QStringLiteral(":/orvel/ara.svg"), QSize(24, 24)));
}
QIcon TemizleResmi()
{
    return QIcon(SvgCiz(QStringLiteral(":/orvel/temizle.svg"), QSize(24, 24)));
}
QPixmap ParcaResmi()
{
    return SvgCiz(QStringLiteral(":/orvel/parca.svg"), QSize(28, 28));
}

QIcon StilResmi(QStyle::StandardPixmap resim)
{
    // Keyed by the enum's number alone, so the icon comes from whatever style is active at the
    // first request.
    return sakli<QIcon>(QString::number(int(resim)), [resim] { return QApplication::style()->standardIcon(resim); });
}

QMovie *MesgulFilmi(QObject *sahip)
{
    varliklariYukle();
    // Not cached: each caller gets its own movie owned by sahip, since a movie carries its own
    // playing state.
    return new QMovie(QStringLiteral(":/orvel/mesgul.gif"), QByteArray(), sahip);
}

}  // namespace orvel
