/*
 * Decodes and shows stock pictures. SunucuResmiCoz turns server bytes into an image, and
 * OrantiliResim paints a pixmap scaled to fit with its aspect ratio kept. WebPicture downloads
 * from a URL on a background task and passes the body to ResimYukle, which decodes it by content
 * type. The shared Durum lets the destructor cancel a transfer that outlives the control.
 */
#include "client/catalogue/stock_picture.h"

#include "client/common/background_task.h"
#include "client/remote/web_get.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <atomic>
#include <typeinfo>
#if defined(__GNUC__)
#include <cxxabi.h>
#endif

namespace orvel {

std::optional<QImage> SunucuResmiCoz(const QByteArray &veri, qint64 boy)
{
    // Empty data, or data whose length differs from the given size, yields no image rather than an
    // error; only bytes that cannot be decoded throw.
    if (boy == 0 || veri.size() != boy)
        return std::nullopt;
    // The server sends JPEG; a picture stored in another format decodes as well.
    QImage resim;
    if (!resim.loadFromData(veri))
        throw JpegHatasi("JPEG resmi çözülemedi");
    return resim;
}

// Gives "Type: message" with the namespace removed, so a JpegHatasi yields "JpegHatasi: " followed
// by its text.
QString HataTuruVeMetni(const std::exception &hata)
{
    const char *ham = typeid(hata).name();
#if defined(__GNUC__)
    int durum = 0;
    char *cozulen = abi::__cxa_demangle(ham, nullptr, nullptr, &durum);
    QString tur = QString::fromLatin1(durum == 0 && cozulen ? cozulen : ham);
    // __cxa_demangle allocates with malloc, so the result is released with free, which does
    // nothing on null after a failed demangle.
    std::free(cozulen);
#else
    // MSVC's names are readable already ("class orvel::JpegHatasi").
    QString tur = QString::fromLatin1(ham);
    if (tur.contains(u' '))
        tur = tur.section(u' ', -1);
#endif
    const qsizetype son = tur.lastIndexOf(QStringLiteral("::"));
    if (son >= 0)
        tur = tur.mid(son + 2);
    return tur + QStringLiteral(": ") + QString::fromUtf8(hata.what());
}

OrantiliResim::OrantiliResim(QWidget *ebeveyn) : QLabel(ebeveyn)
{
    setAlignment(Qt::AlignCenter);
    // The 1x1 minimum lets layouts shrink the label below the picture's size, since painting
    // scales the picture anyway.
    setMinimumSize(1, 1);
}

void OrantiliResim::setResim(const QPixmap &resim)
{
    resim_ = resim;
    update();
}

void OrantiliResim::paintEvent(QPaintEvent *)
{
    if (resim_.isNull())
        return;  // transparent: what lies below shows through
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // For example, a 400x300 picture in a 200x200 label is drawn at 200x150, centred with 25 px
    // bands above and below.
    QSize boyut = resim_.size().scaled(size(), Qt::KeepAspectRatio);
    QRect hedef(QPoint(0, 0), boyut);
    hedef.moveCenter(rect().center());
    p.drawPixmap(hedef, resim_);
}

struct WebPicture::Durum {
    std::atomic<bool> iptal{false};
};

WebPicture::WebPicture(QWidget *sahip) : OrantiliResim(sahip), durum_(std::make_shared<Durum>())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

WebPicture::~WebPicture()
{
    // A running transfer sees the flag at its next progress call and aborts;
    // its completion finds the control gone and is dropped.
    durum_->iptal = true;
}

void WebPicture::setUrl(const QString &adres)
{
    if (adres == FUrl)
        return;
    FUrl = adres;
    Yukle();
}

void WebPicture::Yukle()
{
    if (FUrl.isEmpty())
        return;
    // The task holds its own references to the state and the response, so both stay valid after
    // the control is destroyed.
    auto durum = durum_;
    auto yanit = std::make_shared<WebYanit>();
    GorevBaslat(
        [durum, yanit, adres = FUrl] {
            try {
                WebIstekAyari ayar;
                ayar.baglantiZamanAsimiMs = 15000;
                ayar.okumaZamanAsimiMs = 30000;
                ayar.ilerleme = [durum](qint64, qint64) { return !durum->iptal.load(); };
                *yanit = WebGet(adres, ayar);
            } catch (const std::exception &) {
                *yanit = {};  // silent: the picture below stays visible
            }
        },
        [this, durum, yanit] {
            if (durum->iptal)
                return;
            // Only a 2xx status with a non-empty body is decoded; any other result, including an
            // exception turned into an empty response, reports failure.
            if (yanit->durum >= 200 && yanit->durum < 300 && !yanit->govde.isEmpty())
                Geldi(yanit->icerikTuru, yanit->govde);
            else
                emit indirmeBitti(false);
        },
        this);
}

void WebPicture::Geldi(const QString &icerikTuru, const QByteArray &govde)
{
    const bool oldu = ResimYukle(icerikTuru, govde);
    if (oldu)
        repaint();
    emit indirmeBitti(oldu);
}

bool WebPicture::ResimYukle(const QString &icerikTuru, const QByteArray &govde)
{
    // The type after "image/"; parameters such as "; charset" are not expected.
    const QString tur = icerikTuru.mid(6).toLower();
    QByteArray bicim;
    if (tur == u"png")
        bicim = "PNG";
    else if (tur == u"bmp")
        bicim = "BMP";
    else if (tur == u"jpeg" || tur == u"jpg")
        bicim = "JPEG";
    else
        return false;
    QImage resim;
    if (!resim.loadFromData(govde, bicim.constData()))
        return false;
    setResim(QPixmap::fromImage(resim));
    return true;
}

}  // namespace orvel
