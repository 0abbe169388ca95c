// Open order balances: what was ordered and not yet delivered, and the three
// changes to it. KALAN = ordered - delivered - cancelled.
#include <QSqlQuery>

#include "server/methods/line_tables.h"

namespace orvel::server {
namespace {

void BakiyelerVer2(Call &c)
{
    c.answerTable(siparisSatirTablosu(c.db().run(SIPARIS_SATIR_KOLONLARI
                                                 "WHERE o.carino = ? AND l.miktar - l.teslimedilen - l.iptal > 0 "
                                                 "ORDER BY o.idno, l.stokhar_no",
                                                 {c.int32(0)})));
}

void TumSiparislerVer(Call &c)
{
    const int stokno = c.int32(1);
    c.answerTable(siparisSatirTablosu(c.db().run(
        SIPARIS_SATIR_KOLONLARI "WHERE o.carino = ? AND (? = 0 OR l.stokno = ?) ORDER BY o.idno DESC, l.stokhar_no",
        {c.int32(0), stokno, stokno})));
}

struct AcikSatir {
    int stokharNo = 0;
    double miktar = 0, teslim = 0, iptal = 0;
    double kalan() const { return miktar - teslim - iptal; }
};

// The order line named by `siparissirano` (STOKHAR_NO), of the record's
// account; its basket number must match when one is given.
AcikSatir satirBul(Db &db, const Oturum &o, int sepetSirano, int siparisSirano)
{
    QSqlQuery &q = db.run("SELECT l.stokhar_no, l.miktar, l.teslimedilen, l.iptal, s.carino, l.sepetsirano "
                          "FROM siparis_satir l JOIN siparis s ON s.idno = l.idno WHERE l.stokhar_no = ?",
                          {siparisSirano});
    if (!q.next() || (sepetSirano != 0 && q.value(5).toInt() != sepetSirano))
        throw refused(QStringLiteral("Sipariş satırı bulunamadı: %1").arg(siparisSirano));
    const int carino = q.value(4).toInt();
    if (carino != o.CARINO())
        throw refused(QStringLiteral("Sipariş satırı bu cariye ait değil"));
    return {q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()};
}

// Arguments of all three: k, stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod.
template <typename Change>
void bakiyeIslemi(Call &c, Change change)
{
    Db &db = c.db();
    Transaction tx(db);
    const auto o = c.oturum(0);
    const AcikSatir s = satirBul(db, *o, c.int32(2), c.int32(3));
    change(db, c.kim(), s);
    tx.commit();
    c.answerInt(1);
}

// BakiyeDuzenle: takes `Bakiye` off the open balance (the whole of it closes the line).
void BakiyeDuzenle(Call &c)
{
    const double bakiye = c.dbl(5);
    bakiyeIslemi(c, [&](Db &db, const Kullanici &, const AcikSatir &s) {
        if (!(bakiye > 0))
            throw refused(QStringLiteral("Silinecek bakiye sıfırdan büyük olmalı"));
        const double iptal = s.iptal + std::min(bakiye, s.kalan());
        db.run("UPDATE siparis_satir SET iptal = ? WHERE stokhar_no = ?", {iptal, s.stokharNo});
    });
}

// BakiyeDegistir: the open balance becomes `Bakiye`; more than the ordered
// remainder raises the ordered quantity.
void BakiyeDegistir(Call &c)
{
    const double bakiye = c.dbl(5);
    bakiyeIslemi(c, [&](Db &db, const Kullanici &, const AcikSatir &s) {
        if (!(bakiye >= 0) || bakiye > 1e6)
            throw refused(QStringLiteral("Yeni bakiye geçersiz"));
        const double acilabilir = s.miktar - s.teslim;
        if (bakiye <= acilabilir)
            db.run("UPDATE siparis_satir SET iptal = ? WHERE stokhar_no = ?", {acilabilir - bakiye, s.stokharNo});
        else
            db.run("UPDATE siparis_satir SET miktar = ?, iptal = 0 WHERE stokhar_no = ?",
                   {s.teslim + bakiye, s.stokharNo});
    });
}

// BakiyeFiyatDegistir: staff set a new unit price and one discount rate;
// ILKFIYAT keeps the first price.
void BakiyeFiyatDegistir(Call &c)
{
    const double fiyat = c.dbl(7), ind = c.dbl(8);
    bakiyeIslemi(c, [&](Db &db, const Kullanici &k, const AcikSatir &s) {
        if (!k.personel())
            throw refused(QStringLiteral("Fiyat değiştirme yetkiniz yok"));
        if (!(fiyat >= 0) || fiyat > 1e9)
            throw refused(QStringLiteral("Fiyat geçersiz"));
        if (!(ind >= 0 && ind <= 100))
            throw refused(QStringLiteral("İndirim oranı 0 ile 100 arasında olmalı"));
        db.run("UPDATE siparis_satir SET birimfiyat = ?, ind1 = ?, ind2 = 0, ind3 = 0, ind4 = 0 WHERE stokhar_no = ?",
               {fiyat, ind, s.stokharNo});
    });
}

}  // namespace

void addBalanceHandlers(HandlerMap &m)
{
    m.insert(m.end(), {{"BakiyelerVer2", BakiyelerVer2},
                       {"TumSiparislerVer", TumSiparislerVer},
                       {"BakiyeDuzenle", BakiyeDuzenle},
                       {"BakiyeDegistir", BakiyeDegistir},
                       {"BakiyeFiyatDegistir", BakiyeFiyatDegistir}});
}

}  // namespace orvel::server
