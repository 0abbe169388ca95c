#include "rules.h"

#include <QDateTime>
#include <QSqlQuery>
#include <cmath>

namespace orvel::server {

double round2(double v) {
    if (!std::isfinite(v) || std::abs(v) >= 1e13) return v;
    const double a = std::abs(v);
    // Away from a tie the binary product rounds the same way as the decimal
    // text; only values within a thousandth of a cent of a tie need the text.
    if (a < 1e9) {
        const double sent = a * 100.0;
        if (std::abs(sent - std::floor(sent) - 0.5) > 1e-3)
            return (v < 0 ? -1.0 : 1.0) * std::round(sent) / 100.0;
    }
    const int intDigits = a < 1 ? 1 : int(std::floor(std::log10(a))) + 1;
    const QString s = QString::number(a, 'f', std::max(0, 15 - intDigits));
    const qsizetype dot = s.indexOf(u'.');
    long long cents = 0;
    if (dot < 0) {
        cents = s.toLongLong() * 100;
    } else {
        QString frac = s.mid(dot + 1);
        while (frac.size() < 3) frac += u'0';
        cents = s.left(dot).toLongLong() * 100 + frac.left(2).toInt();
        if (frac[2] >= u'5') ++cents;
    }
    return (v < 0 ? -1.0 : 1.0) * double(cents) / 100.0;
}

NetSonuc netHesapla(double brut, const std::array<double, 4> &oranlar) {
    double v = brut;
    for (double r : oranlar)
        if (r > 0) v -= v * r / 100.0;
    return {brut - v, round2(v)};
}

QString indirimYazi(const std::array<double, 4> &oranlar) {
    QStringList parts;
    for (double r : oranlar)
        if (r > 0) parts << QString::number(r, 'g', 15);
    return parts.isEmpty() ? QStringLiteral("0") : parts.join(u'+');
}

int durumKodu(const StokDurumu &s) {
    if (s.miktar > 0) return 1;
    if (s.yolda > 0) return 3;
    if (s.tedarik) return 5;
    if (s.ozelSiparis) return 4;
    if (s.telefon) return 2;
    return 0;
}

const char *stokListesiDurumu(const StokDurumu &s) {
    if (s.miktar > s.kritik && s.miktar > 0) return "1";
    if (s.miktar > 0) return "6";
    if (s.yolda > 0) return "3";
    if (s.tedarik) return "10";
    if (s.ozelSiparis) return "4";
    if (s.telefon) return "2";
    return "0";
}

QString siparisDurumYazi(int durum) {
    switch (durum) {
    case Alindi: return QStringLiteral("Alındı");
    case Onaylandi: return QStringLiteral("Onaylandı");
    case Goruldu: return QStringLiteral("Görüldü");
    case ParcaliHazirlandi: return QStringLiteral("Parçalı Hazırlandı");
    case Hazirlandi: return QStringLiteral("Hazırlandı");
    case SevkEdildi: return QStringLiteral("Sevk Edildi");
    default: return QStringLiteral("Bilinmiyor");
    }
}

Kullanici kullaniciDogrula(Db &db, const std::optional<Oturum> &o) {
    if (!o) throw refused(QStringLiteral("Oturum bilgisi gönderilmedi"));
    QSqlQuery &q = db.run("SELECT sirano, adi, sifre, musteritipi, aktif, COALESCE(carino, 0), COALESCE(saticino, 0) "
                          "FROM kullanici WHERE sirano = ?",
                          {o->Sirano()});
    if (!q.next() || q.value(2).toString() != o->SIFRE())
        throw refused(QStringLiteral("Oturum bilgisi geçersiz"));
    if (q.value(4).toInt() != 1) throw refused(QStringLiteral("Kullanıcı aktif değil"));
    Kullanici k;
    k.sirano = q.value(0).toInt();
    k.adi = q.value(1).toString();
    k.tip = q.value(3).toInt();
    k.carino = q.value(5).toInt();
    k.saticino = q.value(6).toInt();
    return k;
}

void cariYetkisi(Db &db, const Kullanici &k, int carino) {
    if (!k.personel() && carino != k.carino)
        throw refused(QStringLiteral("Bu cari hesap için yetkiniz yok"));
    QSqlQuery &q = db.run("SELECT COUNT(*) FROM cari WHERE carino = ?", {carino});
    if (!q.next() || q.value(0).toInt() == 0) throw refused(QStringLiteral("Cari hesap bulunamadı: %1").arg(carino));
}

QString bugun() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }
QString simdi() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")); }

}  // namespace orvel::server
