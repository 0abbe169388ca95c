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

void cariVarOlmali(Db &db, int carino)
{
    QSqlQuery &q = db.run("SELECT COUNT(*) FROM cari WHERE carino = ?", {carino});
    const bool var = q.next() && q.value(0).toInt() > 0;
    q.finish();
    if (!var)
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
