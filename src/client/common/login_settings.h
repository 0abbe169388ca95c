#pragma once
// The login settings file "ayar.ini": section "kullanici", keys "isim", "sifre",
// "hatırla". Written by hand rather than with QSettings, which escapes the key
// "hatırla" and so would not read files that other clients wrote. Reads UTF-8
// and files in the Turkish Windows code page; writes UTF-8, whole or not at all,
// readable by its owner only (it holds the password as typed).
#include <QMap>
#include <QString>
#include <QStringList>

namespace orvel {

// A small INI document that keeps sections, keys and their order as read.
class IniBelgesi {
public:
    static IniBelgesi coz(const QByteArray &veri);  // UTF-8 or Windows-1254
    QByteArray yazi() const;                        // UTF-8, CRLF line ends

    bool varmi(const QString &bolum, const QString &anahtar) const;
    QString oku(const QString &bolum, const QString &anahtar, const QString &varsayilan = {}) const;
    void yaz(const QString &bolum, const QString &anahtar, const QString &deger);

private:
    struct Bolum {
        QString ad;
        QList<QPair<QString, QString>> satirlar;
    };
    Bolum *bolumBul(const QString &ad);
    const Bolum *bolumBul(const QString &ad) const;
    QList<Bolum> bolumler_;
};

struct LoginSettings {
    QString isim;
    QString sifre;
    bool hatirla = true;  // default when the key is missing
};

class AyarDosyasi {
public:
    explicit AyarDosyasi(QString yol) : yol_(std::move(yol)) {}
    const QString &yol() const { return yol_; }

    bool varmi() const;
    LoginSettings oku() const;
    // Writes isim, sifre and hatırla, keeping whatever else the file holds.
    // Throws std::runtime_error with the reason when the file cannot be written.
    void yaz(const LoginSettings &ayar) const;

private:
    QString yol_;
};

}  // namespace orvel
