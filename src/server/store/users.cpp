/*
 * Writes users, workstation bindings and extra item search words to the store, and lists users as
 * tab-separated text. kullaniciEkle, setPasswordHash and istasyonBagla go through Islem, so they
 * join a transaction the caller already has open; istasyonCoz and aramaKelimesiEkle always open
 * their own Transaction.
 */
#include "server/store/users.h"

#include <QSqlQuery>
#include <optional>

#include "rules/turkish_folding.h"
#include "server/auth/passwords.h"

namespace orvel::server {

namespace {
// Joins the caller's transaction (the back office approves a request in one),
// or runs in its own.
class Islem {
public:
    // Without an open transaction one is started and held in tx_; otherwise tx_ stays empty and
    // every write joins the caller's.
    explicit Islem(Db &db)
    {
        if (!db.inTransaction())
            tx_.emplace(db);
    }
    // Commits only a transaction opened here; an outer one is left for its owner to commit.
    void commit()
    {
        if (tx_)
            tx_->commit();
    }

private:
    std::optional<Transaction> tx_;
};
}  // namespace

int kullaniciEkle(Db &db, const YeniKullanici &k)
{
    // The client upper-cases typed names and passwords, so the store does too.
    const QString adi = k.adi.trimmed().toUpper();
    if (adi.isEmpty() || k.sifre.isEmpty())
        throw DbError("Kullanıcı adı ve şifre gerekli");
    if (k.tip < 1)
        throw DbError("Kullanıcı türü 1 ya da daha büyük olmalı");
    // Types 1 and 2 are staff; any other type must be tied to an account and cannot be an
    // administrator.
    const bool personel = k.tip == 1 || k.tip == 2;
    if (!personel && k.carino <= 0)
        throw DbError("Bayi kullanıcısı için --account gerekli");
    if (!personel && k.yonetici)
        throw DbError("Yalnız personel (tür 1 ve 2) yönetici olabilir");
    Islem tx(db);
    // Compares the trimmed, upper-cased name, so "ali " and "ALI" count as the same user.
    QSqlQuery &ayni = db.run("SELECT COUNT(*) FROM kullanici WHERE adi = ?", {adi});
    const bool var = ayni.next() && ayni.value(0).toInt() > 0;
    ayni.finish();
    if (var)
        throw DbError("Bu kullanıcı adı zaten var: " + adi.toStdString());
    // Account or seller numbers of 0 or less are stored as a NULL integer, which the REFERENCES
    // columns accept; the password is stored only as its hash.
    QSqlQuery &q = db.run(
        "INSERT INTO kullanici (adi, sifre, musteritipi, aktif, carino, saticino, yonetici) VALUES (?, ?, ?, ?, ?, ?, "
        "?) "
        "RETURNING sirano",
        {adi, hashPassword(k.sifre), k.tip, k.aktif ? 1 : 0, k.carino > 0 ? QVariant(k.carino) : QVariant(QMetaType(QMetaType::Int)),
         k.saticino > 0 ? QVariant(k.saticino) : QVariant(QMetaType(QMetaType::Int)), k.yonetici ? 1 : 0});
    q.next();
    const int no = q.value(0).toInt();
    q.finish();
    tx.commit();
    return no;
}

void setPasswordHash(Db &db, int sirano, const QString &ozet)
{
    // Only a value that is already a hash is accepted; the caller does the hashing.
    if (!isPasswordHash(ozet))
        throw DbError("Şifre yalnız özetiyle saklanır");
    Islem tx(db);
    db.run("UPDATE kullanici SET sifre = ? WHERE sirano = ?", {ozet, sirano});
    // Removing the user's `oturum` rows ends every session opened with the old password.
    db.run("DELETE FROM oturum WHERE kullanici = ?", {sirano});
    tx.commit();
}

void istasyonBagla(Db &db, const QString &id, const QString &kullaniciAdi)
{
    if (id.trimmed().isEmpty())
        throw DbError("Bilgisayar ID boş olamaz");
    Islem tx(db);
    // The name is upper-cased as stored names are, but not trimmed.
    QSqlQuery &q = db.run("SELECT sirano FROM kullanici WHERE adi = ?", {kullaniciAdi.toUpper()});
    if (!q.next())
        throw DbError("Kullanıcı bulunamadı: " + kullaniciAdi.toStdString());
    const int sirano = q.value(0).toInt();
    q.finish();
    // bilgisayarid is the primary key, so delete then insert moves an id already bound to another
    // user.
    db.run("DELETE FROM istasyon WHERE bilgisayarid = ?", {id});
    db.run("INSERT INTO istasyon (bilgisayarid, kullanici) VALUES (?, ?)", {id, sirano});
    tx.commit();
}

bool istasyonCoz(Db &db, const QString &id)
{
    Transaction tx(db);
    // True only when a binding for that id existed.
    const int n = db.run("DELETE FROM istasyon WHERE bilgisayarid = ?", {id}).numRowsAffected();
    tx.commit();
    return n > 0;
}

QString kullaniciListesi(Db &db)
{
    QString out = QStringLiteral("NO\tADI\tTUR\tAKTIF\tCARI\tISTASYONLAR\tYONETICI\n");
    // A user with several stations shows only the lowest id; one without an account shows an empty
    // CARI.
    QSqlQuery &q = db.run("SELECT u.sirano, u.adi, u.musteritipi, u.aktif, COALESCE(c.carikod, ''), "
                          "COALESCE((SELECT MIN(bilgisayarid) FROM istasyon i WHERE i.kullanici = u.sirano), ''), "
                          "u.yonetici FROM kullanici u LEFT JOIN cari c ON c.carino = u.carino ORDER BY u.sirano");
    while (q.next())
        out += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\n")
                   .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString(), q.value(5).toString(), q.value(6).toString());
    return out;
}

int aramaKelimesiEkle(Db &db, const QString &kelime, int ilk, int son)
{
    // An empty fold is rejected before the range is checked.
    const QString eklenen = rules::AramaKelimeleri(kelime, false).join(u' ');  // indexed as the item's own words are
    if (eklenen.isEmpty())
        throw DbError("Arama kelimesi boş olamaz");
    if (ilk < 1 || son < ilk)
        throw DbError("Stok numarası aralığı geçersiz");
    Transaction tx(db);
    // The returned count is of stock rows in the range, not of index rows changed.
    QSqlQuery &say = db.run("SELECT COUNT(*) FROM stok WHERE stokno BETWEEN ? AND ?", {ilk, son});
    say.next();
    const int n = say.value(0).toInt();
    say.finish();
    // The words are appended to the existing index text; a later stokAramaYenile for one of these
    // items rebuilds from the stock row alone and drops them.
    if (db.postgres())
        db.run("UPDATE stok_ara SET metin = metin || to_tsvector('simple', ?) WHERE stokno BETWEEN ? AND ?",
               {eklenen, ilk, son});
    else
        db.run("UPDATE stok_ara SET metin = metin || ' ' || ? WHERE rowid BETWEEN ? AND ?", {eklenen, ilk, son});
    tx.commit();
    return n;
}

}  // namespace orvel::server
