#include "server/methods/server_rules.h"

#include <QDateTime>
#include <QSqlQuery>
#include <cmath>

namespace orvel::server {

QString siparisDurumYazi(int durum)
{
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

void siparisDurumuDegistir(Db &db, qint64 idno, int durum, const QString &saticiNotu)
{
    if (durum < Alindi || durum > SevkEdildi)
        throw refused(QStringLiteral("Bilinmeyen sipariş durumu: %1").arg(durum));
    QSqlQuery &q = db.run("UPDATE siparis SET durum = ?, saticinotu = ? WHERE idno = ?", {durum, saticiNotu, idno});
    if (q.numRowsAffected() != 1)
        throw refused(QStringLiteral("Sipariş bulunamadı: %1").arg(idno));
}

Kullanici kullaniciDogrula(Db &db, const std::optional<Oturum> &o)
{
    if (!o)
        throw refused(QStringLiteral("Oturum bilgisi gönderilmedi"));
    QSqlQuery &q = db.run("SELECT sirano, adi, sifre, musteritipi, aktif, COALESCE(carino, 0), COALESCE(saticino, 0) "
                          "FROM kullanici WHERE sirano = ?",
                          {o->Sirano()});
    if (!q.next() || q.value(2).toString() != o->SIFRE())
        throw refused(QStringLiteral("Oturum bilgisi geçersiz"));
    if (q.value(4).toInt() != 1)
        throw refused(QStringLiteral("Kullanıcı aktif değil"));
    Kullanici k;
    k.sirano = q.value(0).toInt();
    k.adi = q.value(1).toString();
    k.tip = q.value(3).toInt();
    k.carino = q.value(5).toInt();
    k.saticino = q.value(6).toInt();
    return k;
}

void cariYetkisi(Db &db, const Kullanici &k, int carino)
{
    if (!k.personel() && carino != k.carino)
        throw refused(QStringLiteral("Bu cari hesap için yetkiniz yok"));
    QSqlQuery &q = db.run("SELECT COUNT(*) FROM cari WHERE carino = ?", {carino});
    if (!q.next() || q.value(0).toInt() == 0)
        throw refused(QStringLiteral("Cari hesap bulunamadı: %1").arg(carino));
}

QString bugun()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}
QString simdi()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

}  // namespace orvel::server
