/*
 * Holds the order-state rule and the small helpers the handlers share: state labels, the audit
 * log, an account check, the ayar settings and time texts. siparisDurumuDegistir reads the order,
 * locked on PostgreSQL, and decides one of four outcomes. Only on Degisti does it update the row,
 * write a kayit entry and queue the customer mail, all in the caller's transaction. Times are
 * fixed-width text, so comparing them as strings compares moments.
 */
#include "server/methods/server_rules.h"

#include <QDateTime>
#include <QSqlQuery>
#include <cmath>

#include "server/methods/messages.h"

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

namespace {
// Zero-padded fixed-width fields make text order equal time order, which the Eski test depends on.
QString zamanYazi(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}
}  // namespace

DurumKarari siparisDurumuDegistir(Db &db, qint64 idno, int durum, const QString &saticiNotu,
                                  const DurumKaynagi &kaynak)
{
    if (durum < Alindi || durum > SevkEdildi)
        throw refused(QStringLiteral("Bilinmeyen sipariş durumu: %1").arg(durum));
    // FOR UPDATE holds the row until the caller's transaction ends, so concurrent changes to one
    // order are decided one after another. A never-changed order reads an empty last time, and no
    // time sorts before it.
    QSqlQuery &q = db.run(db.postgres() ? "SELECT durum, saticinotu, COALESCE(durum_tarihi, ''), durum_kaynak "
                                          "FROM siparis WHERE idno = ? FOR UPDATE"
                                        : "SELECT durum, saticinotu, COALESCE(durum_tarihi, ''), durum_kaynak "
                                          "FROM siparis WHERE idno = ?",
                          {idno});
    if (!q.next())
        throw refused(QStringLiteral("Sipariş bulunamadı: %1").arg(idno));
    DurumKarari k;
    k.eskiDurum = q.value(0).toInt();
    const QString eskiNot = q.value(1).toString();
    k.sonTarih = q.value(2).toString();
    k.sonKaynak = q.value(3).toString();
    q.finish();
    const QDateTime simdiki = QDateTime::currentDateTime();
    const QString zaman =
        zamanYazi(kaynak.yazildi.isValid() && kaynak.yazildi < simdiki ? kaynak.yazildi : simdiki);
    // The tests run in this order. An identical state and note is Ayni even when older, and an
    // equal time is not Eski because the test is strict. A move from state 5 to 2 gives Geri
    // unless geriAlabilir is set.
    if (durum == k.eskiDurum && saticiNotu == eskiNot)
        k.sonuc = DurumKarari::Ayni;
    else if (zaman < k.sonTarih)
        k.sonuc = DurumKarari::Eski;
    else if (durum < k.eskiDurum && !kaynak.geriAlabilir)
        k.sonuc = DurumKarari::Geri;
    else
        k.sonuc = DurumKarari::Degisti;
    if (k.sonuc != DurumKarari::Degisti)
        return k;
    db.run("UPDATE siparis SET durum = ?, saticinotu = ?, durum_tarihi = ?, durum_kaynak = ? WHERE idno = ?",
           {durum, saticiNotu, zaman, kaynak.ad, idno});
    QString ayrinti =
        QStringLiteral("Sipariş %1: %2 → %3").arg(idno).arg(siparisDurumYazi(k.eskiDurum), siparisDurumYazi(durum));
    if (eskiNot != saticiNotu)
        ayrinti += QStringLiteral("; satıcı notu: \"%1\" → \"%2\"").arg(eskiNot, saticiNotu);
    kayitYaz(db, kaynak.ad, QStringLiteral("Sipariş durumu"), ayrinti);
    siparisDurumPostasi(db, idno);
    return k;
}

void kayitYaz(Db &db, const QString &kim, const QString &islem, const QString &ayrinti)
{
    // ayrinti is cut to 4000 characters.
    db.run("INSERT INTO kayit (tarih, kullanici, islem, ayrinti) VALUES (?, ?, ?, ?)",
           {simdi(), kim, islem, ayrinti.left(4000)});
}

void cariVarOlmali(Db &db, int carino)
{
    QSqlQuery &q = db.run("SELECT COUNT(*) FROM cari WHERE carino = ?", {carino});
    const bool var = q.next() && q.value(0).toInt() > 0;
    q.finish();
    if (!var)
        throw refused(QStringLiteral("Cari hesap bulunamadı: %1").arg(carino));
}

QString ayarOku(Db &db, const char *anahtar)
{
    QSqlQuery &q = db.run("SELECT deger FROM ayar WHERE anahtar = ?", {QString::fromLatin1(anahtar)});
    const QString v = q.next() ? q.value(0).toString() : QString();
    q.finish();
    return v;
}

bool ayarAcik(Db &db, const char *anahtar)
{
    // Only "1" after trimming is on; "true" or "2" reads as off.
    return ayarOku(db, anahtar).trimmed() == u"1";
}

void ayarYaz(Db &db, const char *anahtar, const QString &deger)
{
    // Deleting first and then inserting leaves one row per key, whether or not the key existed.
    db.run("DELETE FROM ayar WHERE anahtar = ?", {QString::fromLatin1(anahtar)});
    db.run("INSERT INTO ayar (anahtar, deger) VALUES (?, ?)", {QString::fromLatin1(anahtar), deger});
}

QString bugun()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}
QString simdi()
{
    return zamanYazi(QDateTime::currentDateTime());
}

}  // namespace orvel::server
