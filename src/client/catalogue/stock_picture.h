#pragma once
// Stock pictures: the one the application server sends for a stock number, and
// WebPicture, a picture control that downloads its picture over HTTP off the
// UI thread and stays transparent until a picture has arrived.
#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvel {

// A server picture whose data could not be decoded.
class JpegHatasi : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server's picture stream: nothing when the announced size is 0 or the
// data are not exactly that long; throws JpegHatasi when the data are not a
// JPEG picture.
std::optional<QImage> SunucuResmiCoz(const QByteArray &veri, qint64 boy);

// "kind: message" of an error, the text the picture fetch shows.
QString HataTuruVeMetni(const std::exception &hata);

// A label that shows its picture scaled into its bounds, keeping proportions, centred.
class OrantiliResim : public QLabel {
    Q_OBJECT
public:
    explicit OrantiliResim(QWidget *ebeveyn = nullptr);
    void setResim(const QPixmap &resim);
    const QPixmap &resim() const { return resim_; }

protected:
    void paintEvent(QPaintEvent *olay) override;

private:
    QPixmap resim_;
};

class WebPicture : public OrantiliResim {
    Q_OBJECT
    Q_PROPERTY(QString Url READ Url WRITE setUrl)
public:
    explicit WebPicture(QWidget *sahip = nullptr);
    ~WebPicture() override;

    QString Url() const { return FUrl; }
    // A different address starts a download; the same one does nothing.
    void setUrl(const QString &adres);

    // Decodes a body by its content type ("image/png", "image/bmp",
    // "image/jpeg", "image/jpg"); false for any other type or undecodable data.
    bool ResimYukle(const QString &icerikTuru, const QByteArray &govde);

signals:
    // A download has ended; `gosterildi` tells whether its picture is shown.
    void indirmeBitti(bool gosterildi);

private:
    struct Durum;
    void Yukle();
    void Geldi(const QString &icerikTuru, const QByteArray &govde);

    QString FUrl;
    std::shared_ptr<Durum> durum_;  // shared with the running downloads
};

}  // namespace orvel
