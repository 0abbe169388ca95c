// "Duyurular": announcements and opening screens with their pictures, the
// scrolling text and the three banners. Pictures are checked by their content
// and size; the client shows a change at its next start.
#include <QDate>
#include <QSqlQuery>

#include "server/office/page.h"

namespace orvel::server::office {

namespace {

// This is 2,097,152 bytes. An upload of 3,000,000 bytes is refused with "2929 KB" in the message
// (3,000,000 / 1024, rounded down).
constexpr int kResimSiniri = 2 << 20;  // 2 MiB

// The picture's content type by its first bytes; empty when not allowed.
QString resimTuru(const QByteArray &b, bool gifVeBmp)
{
    // JPEG is always accepted. GIF and bitmap are accepted only when gifVeBmp is set, which
    // bannerKaydet does and the notice handlers do not.
    if (b.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (gifVeBmp && (b.startsWith("GIF87a") || b.startsWith("GIF89a")))
        return QStringLiteral("image/gif");
    if (gifVeBmp && b.startsWith("BM") && b.size() > 26)
        return QStringLiteral("image/bmp");
    return {};
}

// Returns the upload in the "resim" file field after checking its size and type. With no file, or
// an empty one, it throws when `zorunlu` is set and otherwise returns an empty array, which
// callers read as "no new picture".
QByteArray yuklenenResim(const Istek &r, bool gifVeBmp, bool zorunlu)
{
    const auto it = r.dosyalar.find(QStringLiteral("resim"));
    if (it == r.dosyalar.end() || it->second.veri.isEmpty()) {
        if (zorunlu)
            throw SayfaHatasi(QStringLiteral("Bir resim dosyası seçin."));
        return {};
    }
    const QByteArray &b = it->second.veri;
    // Size is checked before type, so an oversized file is refused for its size whatever its
    // content.
    if (b.size() > kResimSiniri)
        throw SayfaHatasi(
            QStringLiteral("Resim çok büyük: en fazla 2 MB olabilir (gönderilen %1 KB).").arg(b.size() / 1024));
    if (resimTuru(b, gifVeBmp).isEmpty())
        throw SayfaHatasi(gifVeBmp ? QStringLiteral("Dosya bir GIF, JPEG ya da bitmap resmi değil.")
                                   : QStringLiteral("Dosya bir JPEG resmi değil."));
    return b;
}

// A notice's fields as the add and edit forms send them.
struct DuyuruAlanlari {
    // The dates are yyyy-MM-dd or empty. arama holds the chosen link: a fixed choice, typed text
    // or empty.
    QString baslik, arama, baslangic, bitis;
    // acilis is 1 for an opening screen and 0 for a notice.
    int acilis = 0, sira = 1;
};

// A day field: empty, or a date; anything else is refused.
QString gunAlani(const Istek &r, const char *ad, const QString &yazi)
{
    const QString metin = r.alan(ad).trimmed();
    // Non-empty text that tarihAlani cannot read is an error. A blank field is allowed and means
    // no limit on that side.
    if (!metin.isEmpty() && tarihAlani(r, ad).isEmpty())
        throw SayfaHatasi(QStringLiteral("%1 geçerli bir tarih değil: %2").arg(yazi, metin.left(40)));
    return tarihAlani(r, ad);
}

// Reads and validates the form shared by add and edit. It throws before any write, so callers open
// their transaction after calling it.
DuyuruAlanlari duyuruAlanlari(const Istek &r)
{
    DuyuruAlanlari d;
    d.baslik = r.alan("baslik").trimmed();
    d.arama = r.alan("arama").trimmed();
    // The choice "ozel" means the typed text in aramametni is used instead of a fixed value.
    if (d.arama == u"ozel")
        d.arama = r.alan("aramametni").trimmed();
    // Only an exact "1" makes an opening screen; any other value gives a notice.
    d.acilis = r.alan("acilis") == u"1" ? 1 : 0;
    d.sira = r.sayi("sira", 1);
    d.baslangic = gunAlani(r, "baslangic", QStringLiteral("Başlangıç"));
    d.bitis = gunAlani(r, "bitis", QStringLiteral("Bitiş"));
    if (d.baslik.isEmpty() || d.baslik.size() > 200)
        throw SayfaHatasi(QStringLiteral("Başlık boş olamaz ve en fazla 200 karakter olabilir."));
    if (d.arama.size() > 100)
        throw SayfaHatasi(QStringLiteral("Arama metni en fazla 100 karakter olabilir."));
    // Both dates are yyyy-MM-dd strings, so string order is date order and no parsing is needed.
    if (!d.baslangic.isEmpty() && !d.bitis.isEmpty() && d.bitis < d.baslangic)
        throw SayfaHatasi(QStringLiteral("Bitiş tarihi başlangıçtan önce olamaz."));
    return d;
}

QString gunlerYazi(const DuyuruAlanlari &d)
{
    // Used in the log. With only an end day set the result is "… – " followed by that day.
    if (d.baslangic.isEmpty() && d.bitis.isEmpty())
        return QStringLiteral("tarih sınırı yok");
    return QStringLiteral("%1 – %2").arg(d.baslangic.isEmpty() ? QStringLiteral("…") : d.baslangic,
                                          d.bitis.isEmpty() ? QStringLiteral("…") : d.bitis);
}

// Whether the client shows the notice today, by its days.
std::string yayinDurumu(const QString &baslangic, const QString &bitis)
{
    // Both sides are ISO yyyy-MM-dd strings, so string comparison orders them by date. A notice
    // ending today is still "Yayında", and one starting today is already shown.
    const QString bugun = QDate::currentDate().toString(Qt::ISODate);
    if (!baslangic.isEmpty() && baslangic > bugun)
        return "Bekliyor";
    if (!bitis.isEmpty() && bitis < bugun)
        return "Süresi doldu";
    return "Yayında";
}

// A picture no notice or item uses any more is dropped.
void resimTemizle(Db &db, const QVariant &resimno)
{
    // Null or non-positive numbers are skipped. This must run after the notice row has dropped its
    // reference; otherwise the NOT EXISTS check still finds it and the picture is kept.
    if (!resimno.isNull() && resimno.toInt() > 0)
        db.run("DELETE FROM resim WHERE resimno = ? AND NOT EXISTS (SELECT 1 FROM stok WHERE resimno = ?) "
               "AND NOT EXISTS (SELECT 1 FROM duyuru WHERE resimno = ?)",
               {resimno, resimno, resimno});
}

QVariant resimKaydet(Db &db, const QByteArray &resim)
{
    // The type is stored as JPEG because both notice uploads call yuklenenResim with gifVeBmp
    // false, which accepts only JPEG.
    QSqlQuery &q = db.run("INSERT INTO resim (tur, veri) VALUES ('image/jpeg', ?) RETURNING resimno", {resim});
    q.next();
    const int resimno = q.value(0).toInt();
    q.finish();
    // Returned as a QVariant holding an int, so it can be bound as it stands or compared with the
    // number read back from duyuru.
    return resimno;
}

// A notice's row for the list, the edit page and the delete confirmation.
mstch::map duyuruSatiri(const QSqlQuery &q)
{
    // Column positions follow DUYURU_ALANLARI. A notice without a picture has resimno 0 there
    // through COALESCE, which makes "resim" false.
    return mstch::map{{"no", std::to_string(q.value(0).toInt())},
                      {"acilis", q.value(1).toInt() == 1},
                      {"sira", std::to_string(q.value(2).toInt())},
                      {"baslik", s(q.value(3).toString())},
                      {"arama", s(q.value(4).toString())},
                      {"resim", q.value(5).toInt() > 0},
                      {"resimno", std::to_string(q.value(5).toInt())},
                      {"baslangic", s(q.value(6).toString())},
                      {"bitis", s(q.value(7).toString())},
                      {"baslangicYazi", tarihYazi(q.value(6).toString())},
                      {"bitisYazi", tarihYazi(q.value(7).toString())},
                      {"yayin", yayinDurumu(q.value(6).toString(), q.value(7).toString())}};
}

// Callers append their own WHERE or ORDER BY, and duyuruSatiri relies on this column order.
#define DUYURU_ALANLARI "SELECT sirano, acilis, sira, baslik, arama, COALESCE(resimno, 0), baslangic, bitis FROM duyuru "

}  // namespace

// The admin page shows notices and opening screens in two lists, the scrolling text and the state
// of the three banner slots.
void duyurularSayfasi(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    // Ordering by acilis first puts notices before opening screens. Within each group, sira and
    // then sirano decide the order.
    QSqlQuery &q = r.db.run(DUYURU_ALANLARI "ORDER BY acilis, sira, sirano");
    mstch::array duyurular, acilislar;
    while (q.next())
        (q.value(1).toInt() == 1 ? acilislar : duyurular).push_back(duyuruSatiri(q));
    q.finish();
    QSqlQuery &k = r.db.run("SELECT deger FROM ayar WHERE anahtar = 'kayanyazi'");
    const QString kayan = k.next() ? k.value(0).toString() : QString();
    k.finish();
    mstch::array bannerlar;
    const char *yerler[] = {"Üst başlık (409 × 100)", "Üst şerit (tam genişlik)", "Alt şerit"};
    // Only the byte length is read, not the picture. A slot with no row shows as missing.
    for (int no = 1; no <= 3; ++no) {
        QSqlQuery &b = r.db.run("SELECT LENGTH(veri) FROM banner WHERE no = ?", {no});
        const int boyut = b.next() ? b.value(0).toInt() : 0;
        b.finish();
        // Size is rounded up to whole KB: 1500 bytes gives (1500 + 1023) / 1024 = 2, and an empty
        // slot gives 0.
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

// The opening screen shows nothing without a picture; the notices page shows
// the title alone.
void duyuruEkle(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    r.donus = "/duyurular";
    const DuyuruAlanlari d = duyuruAlanlari(r);
    // A picture is required only for an opening screen (acilis 1); a notice may go without.
    const QByteArray resim = yuklenenResim(r, false, d.acilis == 1);
    Transaction tx(r.db);
    // The picture is stored inside the transaction, so a failed notice insert leaves no picture
    // behind once the transaction is rolled back.
    const QVariant resimno = resim.isEmpty() ? QVariant() : resimKaydet(r.db, resim);
    r.db.run("INSERT INTO duyuru (acilis, sira, baslik, arama, resimno, baslangic, bitis) VALUES (?, ?, ?, ?, ?, ?, ?)",
             {d.acilis, d.sira, d.baslik, d.arama, resimno, d.baslangic, d.bitis});
    kayitYaz(r.db, r.kim, d.acilis ? QStringLiteral("Açılış ekranı eklendi") : QStringLiteral("Duyuru eklendi"),
             QStringLiteral("%1 (sıra %2, bağlantı \"%3\", %4, resim %5)")
                 .arg(d.baslik)
                 .arg(d.sira)
                 .arg(d.arama, gunlerYazi(d),
                      resim.isEmpty() ? QStringLiteral("yok") : QStringLiteral("%1 KB").arg(resim.size() / 1024)));
    tx.commit();
    r.ileti = QStringLiteral("\"%1\" eklendi; bayiler programı yeniden açınca görür.").arg(d.baslik);
    yonlendir(res, r.donus);
}

// The edit form, or with `sil=1` the question before a deletion.
void duyuruSayfasi(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    QSqlQuery &q = r.db.run(DUYURU_ALANLARI "WHERE sirano = ?", {r.sayi("no")});
    if (!q.next())
        throw SayfaHatasi(QStringLiteral("Duyuru bulunamadı."), 404);
    mstch::map d = duyuruSatiri(q);
    const bool acilis = q.value(1).toInt() == 1;
    const QString arama = q.value(4).toString();
    q.finish();
    // Any stored link other than empty and the two fixed markers counts as typed text. The
    // drop-down then selects "ozel" and the text box gets the value.
    const bool ozel = !arama.isEmpty() && arama != u"#KAMPANYA#" && arama != u"#YENİ#";
    d["baglantilar"] = secenekler({{"", "Yok"}, {"#KAMPANYA#", "Kampanyalı stoklar"}, {"#YENİ#", "Yeni stoklar"},
                                   {"ozel", "Arama metni…"}},
                                  ozel ? QStringLiteral("ozel") : arama);
    d["aramametni"] = ozel ? s(arama) : std::string();
    d["yerler"] = secenekler({{"0", "Duyurular sayfası"}, {"1", "Açılış ekranı"}}, acilis ? QStringLiteral("1")
                                                                                            : QStringLiteral("0"));
    // sil=1 only changes the title and the template's sil flag; nothing is deleted here.
    const bool sil = r.alan("sil") == u"1";
    mstch::map v{{"duyuru", d}, {"sil", sil}};  // "baslik" of the page is its title
    sayfaGoster(r, res, "duyuru.mustache", sil ? "Duyuru silinsin mi?" : "Duyuruyu düzenle", v);
}

// A new upload replaces the picture; otherwise resimkaldir=1 removes it. An opening screen must
// still end up with a picture.
void duyuruDegistir(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    const int no = r.sayi("no");
    // Set first, so a failed check returns the user to this edit page with the message.
    r.donus = "/duyuru?no=" + std::to_string(no);
    const DuyuruAlanlari d = duyuruAlanlari(r);
    const QByteArray yeni = yuklenenResim(r, false, false);
    const bool kaldir = r.alan("resimkaldir") == u"1";
    Transaction tx(r.db);
    QSqlQuery &q = r.db.run("SELECT resimno FROM duyuru WHERE sirano = ?", {no});
    if (!q.next())
        throw SayfaHatasi(QStringLiteral("Duyuru bulunamadı."));
    // Kept as an int or null, so the later comparison with resimno treats an unchanged picture as
    // equal.
    const QVariant eski = q.value(0).isNull() ? QVariant() : QVariant(q.value(0).toInt());
    q.finish();
    QVariant resimno = eski;
    // A new upload takes precedence over the remove box when both are sent.
    if (!yeni.isEmpty())
        resimno = resimKaydet(r.db, yeni);
    else if (kaldir)
        resimno = QVariant();
    // Checked after the picture is chosen, so turning a pictureless notice into an opening screen
    // without an upload is refused.
    if (d.acilis == 1 && (resimno.isNull() || resimno.toInt() <= 0))
        throw SayfaHatasi(QStringLiteral("Açılış ekranı resimsiz gösterilemez: bir resim dosyası seçin."));
    r.db.run("UPDATE duyuru SET acilis = ?, sira = ?, baslik = ?, arama = ?, resimno = ?, baslangic = ?, bitis = ? "
             "WHERE sirano = ?",
             {d.acilis, d.sira, d.baslik, d.arama, resimno, d.baslangic, d.bitis, no});
    // The old picture is dropped only when it was replaced or removed, and only after the UPDATE,
    // so the notice no longer refers to it.
    if (resimno != eski)
        resimTemizle(r.db, eski);
    // The log reads "yenilendi" for a new upload, "yok" when no picture remains, and otherwise
    // "aynı".
    kayitYaz(r.db, r.kim, QStringLiteral("Duyuru değişti"),
             QStringLiteral("%1 (sıra %2, bağlantı \"%3\", %4, resim %5)")
                 .arg(d.baslik)
                 .arg(d.sira)
                 .arg(d.arama, gunlerYazi(d),
                      !yeni.isEmpty() ? QStringLiteral("yenilendi")
                      : resimno.isNull() ? QStringLiteral("yok")
                                         : QStringLiteral("aynı")));
    tx.commit();
    r.ileti = QStringLiteral("\"%1\" kaydedildi.").arg(d.baslik);
    r.donus = "/duyurular";
    yonlendir(res, r.donus);
}

// Deletes a notice only after confirmation, then drops its picture if nothing else uses it.
void duyuruSil(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    r.donus = "/duyurular";
    const int no = r.sayi("no");
    // Without onay=1 nothing is read or changed, and the message goes back to the list.
    if (r.alan("onay") != u"1")
        throw SayfaHatasi(QStringLiteral("Silmeden önce onaylayın."));
    Transaction tx(r.db);
    QSqlQuery &q = r.db.run("SELECT baslik, resimno FROM duyuru WHERE sirano = ?", {no});
    if (!q.next())
        throw SayfaHatasi(QStringLiteral("Duyuru bulunamadı."));
    const QString baslik = q.value(0).toString();
    // May be null; resimTemizle ignores a null number.
    const QVariant resimno = q.value(1);
    q.finish();
    r.db.run("DELETE FROM duyuru WHERE sirano = ?", {no});
    resimTemizle(r.db, resimno);
    kayitYaz(r.db, r.kim, QStringLiteral("Duyuru silindi"), baslik);
    tx.commit();
    r.ileti = QStringLiteral("\"%1\" silindi.").arg(baslik);
    yonlendir(res, r.donus);
}

void kayanYaziKaydet(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    r.donus = "/duyurular";
    // simplified() trims and turns every run of whitespace, line breaks included, into one space.
    // The text is therefore one line, and the 1000-character limit applies after that.
    const QString metin = r.alan("kayanyazi").simplified();
    if (metin.size() > 1000)
        throw SayfaHatasi(QStringLiteral("Kayan yazı en fazla 1000 karakter olabilir."));
    Transaction tx(r.db);
    // Deleting and then inserting replaces the setting whether or not it existed before.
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
    // A bad slot number carries status 400, so it is shown as an error page instead of a redirect
    // with a message.
    if (no < 1 || no > 3)
        throw SayfaHatasi(QStringLiteral("Banner 1, 2 ya da 3 olmalı."), 400);
    // Banners require a picture and also accept GIF and bitmap.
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
    // Only pictures used by some notice are served here. A picture used only by stock items gives
    // 404 even though its number exists.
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
    // The content type is worked out again from the stored bytes, since the banner table keeps
    // only the data.
    res.contentType = resimTuru(b, true).toStdString();
    res.body = b.toStdString();
}

}  // namespace orvel::server::office
