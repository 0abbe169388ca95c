// "Duyurular": announcements and opening screens with their pictures, the
// scrolling text and the three banners. Pictures are checked by their content
// and size; the client shows a change at its next start.
#include <QSqlQuery>

#include "server/office/page.h"

namespace orvel::server::office {

namespace {

constexpr int kResimSiniri = 2 << 20;  // 2 MiB

// The picture's content type by its first bytes; empty when not allowed.
QString resimTuru(const QByteArray &b, bool gifVeBmp)
{
    if (b.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (gifVeBmp && (b.startsWith("GIF87a") || b.startsWith("GIF89a")))
        return QStringLiteral("image/gif");
    if (gifVeBmp && b.startsWith("BM") && b.size() > 26)
        return QStringLiteral("image/bmp");
    return {};
}

QByteArray yuklenenResim(const Istek &r, bool gifVeBmp, bool zorunlu)
{
    const auto it = r.dosyalar.find(QStringLiteral("resim"));
    if (it == r.dosyalar.end() || it->second.veri.isEmpty()) {
        if (zorunlu)
            throw SayfaHatasi(QStringLiteral("Bir resim dosyası seçin."));
        return {};
    }
    const QByteArray &b = it->second.veri;
    if (b.size() > kResimSiniri)
        throw SayfaHatasi(
            QStringLiteral("Resim çok büyük: en fazla 2 MB olabilir (gönderilen %1 KB).").arg(b.size() / 1024));
    if (resimTuru(b, gifVeBmp).isEmpty())
        throw SayfaHatasi(gifVeBmp ? QStringLiteral("Dosya bir GIF, JPEG ya da bitmap resmi değil.")
                                   : QStringLiteral("Dosya bir JPEG resmi değil."));
    return b;
}

}  // namespace

void duyurularSayfasi(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    QSqlQuery &q = r.db.run("SELECT sirano, acilis, sira, baslik, arama, COALESCE(resimno, 0) FROM duyuru "
                            "ORDER BY acilis, sira, sirano");
    mstch::array duyurular, acilislar;
    while (q.next()) {
        mstch::map d{{"no", std::to_string(q.value(0).toInt())}, {"sira", std::to_string(q.value(2).toInt())},
                     {"baslik", s(q.value(3).toString())},       {"arama", s(q.value(4).toString())},
                     {"resim", q.value(5).toInt() > 0},          {"resimno", std::to_string(q.value(5).toInt())}};
        (q.value(1).toInt() == 1 ? acilislar : duyurular).push_back(d);
    }
    q.finish();
    QSqlQuery &k = r.db.run("SELECT deger FROM ayar WHERE anahtar = 'kayanyazi'");
    const QString kayan = k.next() ? k.value(0).toString() : QString();
    k.finish();
    mstch::array bannerlar;
    const char *yerler[] = {"Üst başlık (409 × 100)", "Üst şerit (tam genişlik)", "Alt şerit"};
    for (int no = 1; no <= 3; ++no) {
        QSqlQuery &b = r.db.run("SELECT LENGTH(veri) FROM banner WHERE no = ?", {no});
        const int boyut = b.next() ? b.value(0).toInt() : 0;
        b.finish();
        bannerlar.push_back(mstch::map{{"no", std::to_string(no)},
                                       {"yer", std::string(yerler[no - 1])},
                                       {"var", boyut > 0},
                                       {"boyut", std::to_string((boyut + 1023) / 1024)}});
    }
    sayfaGoster(
        r, res, "duyurular.mustache", "Duyurular",
        mstch::map{
            {"duyurular", duyurular}, {"acilislar", acilislar}, {"kayanyazi", s(kayan)}, {"bannerlar", bannerlar}});
}

void duyuruEkle(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    r.donus = "/duyurular";
    const QString baslik = r.alan("baslik").trimmed();
    QString arama = r.alan("arama").trimmed();
    if (arama == u"ozel")
        arama = r.alan("aramametni").trimmed();
    const int acilis = r.alan("acilis") == u"1" ? 1 : 0;
    const int sira = r.sayi("sira", 1);
    if (baslik.isEmpty() || baslik.size() > 200)
        throw SayfaHatasi(QStringLiteral("Başlık boş olamaz ve en fazla 200 karakter olabilir."));
    if (arama.size() > 100)
        throw SayfaHatasi(QStringLiteral("Arama metni en fazla 100 karakter olabilir."));
    const QByteArray resim = yuklenenResim(r, false, true);
    Transaction tx(r.db);
    QSqlQuery &q = r.db.run("INSERT INTO resim (tur, veri) VALUES ('image/jpeg', ?) RETURNING resimno", {resim});
    q.next();
    const int resimno = q.value(0).toInt();
    q.finish();
    r.db.run("INSERT INTO duyuru (acilis, sira, baslik, arama, resimno) VALUES (?, ?, ?, ?, ?)",
             {acilis, sira, baslik, arama, resimno});
    kayitYaz(r.db, r.kim, acilis ? QStringLiteral("Açılış ekranı eklendi") : QStringLiteral("Duyuru eklendi"),
             QStringLiteral("%1 (sıra %2, bağlantı \"%3\", resim %4 KB)")
                 .arg(baslik)
                 .arg(sira)
                 .arg(arama)
                 .arg(resim.size() / 1024));
    tx.commit();
    r.ileti = QStringLiteral("\"%1\" eklendi; bayiler programı yeniden açınca görür.").arg(baslik);
    yonlendir(res, r.donus);
}

void duyuruSil(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    r.donus = "/duyurular";
    const int no = r.sayi("no");
    Transaction tx(r.db);
    QSqlQuery &q = r.db.run("SELECT baslik, resimno FROM duyuru WHERE sirano = ?", {no});
    if (!q.next())
        throw SayfaHatasi(QStringLiteral("Duyuru bulunamadı."));
    const QString baslik = q.value(0).toString();
    const QVariant resimno = q.value(1);
    q.finish();
    r.db.run("DELETE FROM duyuru WHERE sirano = ?", {no});
    if (!resimno.isNull())
        r.db.run("DELETE FROM resim WHERE resimno = ? AND NOT EXISTS (SELECT 1 FROM stok WHERE resimno = ?) "
                 "AND NOT EXISTS (SELECT 1 FROM duyuru WHERE resimno = ?)",
                 {resimno, resimno, resimno});
    kayitYaz(r.db, r.kim, QStringLiteral("Duyuru silindi"), baslik);
    tx.commit();
    r.ileti = QStringLiteral("\"%1\" silindi.").arg(baslik);
    yonlendir(res, r.donus);
}

void kayanYaziKaydet(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    r.donus = "/duyurular";
    const QString metin = r.alan("kayanyazi").simplified();
    if (metin.size() > 1000)
        throw SayfaHatasi(QStringLiteral("Kayan yazı en fazla 1000 karakter olabilir."));
    Transaction tx(r.db);
    r.db.run("DELETE FROM ayar WHERE anahtar = 'kayanyazi'");
    r.db.run("INSERT INTO ayar (anahtar, deger) VALUES ('kayanyazi', ?)", {metin});
    kayitYaz(r.db, r.kim, QStringLiteral("Kayan yazı değişti"), metin);
    tx.commit();
    r.ileti = QStringLiteral("Kayan yazı kaydedildi.");
    yonlendir(res, r.donus);
}

void bannerKaydet(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    r.donus = "/duyurular";
    const int no = r.sayi("no");
    if (no < 1 || no > 3)
        throw SayfaHatasi(QStringLiteral("Banner 1, 2 ya da 3 olmalı."), 400);
    const QByteArray resim = yuklenenResim(r, true, true);
    Transaction tx(r.db);
    r.db.run("DELETE FROM banner WHERE no = ?", {no});
    r.db.run("INSERT INTO banner (no, veri) VALUES (?, ?)", {no, resim});
    kayitYaz(r.db, r.kim, QStringLiteral("Banner değişti"),
             QStringLiteral("Banner %1: %2, %3 KB").arg(no).arg(resimTuru(resim, true)).arg(resim.size() / 1024));
    tx.commit();
    r.ileti = QStringLiteral("Banner %1 kaydedildi.").arg(no);
    yonlendir(res, r.donus);
}

void resimVer(Istek &r, HttpResponse &res)
{
    QSqlQuery &q = r.db.run("SELECT r.tur, r.veri FROM resim r WHERE r.resimno = ? "
                            "AND EXISTS (SELECT 1 FROM duyuru d WHERE d.resimno = r.resimno)",
                            {r.sayi("no")});
    if (!q.next())
        throw SayfaHatasi(QStringLiteral("Resim yok."), 404);
    res.contentType = q.value(0).toString().toStdString();
    res.body = q.value(1).toByteArray().toStdString();
    q.finish();
}

void bannerVer(Istek &r, HttpResponse &res)
{
    QSqlQuery &q = r.db.run("SELECT veri FROM banner WHERE no = ?", {r.sayi("no")});
    if (!q.next())
        throw SayfaHatasi(QStringLiteral("Banner yok."), 404);
    const QByteArray b = q.value(0).toByteArray();
    q.finish();
    res.contentType = resimTuru(b, true).toStdString();
    res.body = b.toStdString();
}

}  // namespace orvel::server::office
