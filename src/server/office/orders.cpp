// "Siparişler": orders by state, customer, salesperson and date, an order's
// lines and balances, and the change of its state and seller's note.
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrlQuery>

#include "rules/line_amounts.h"
#include "rules/rounding.h"
#include "rules/turkish_folding.h"
#include "server/methods/line_tables.h"
#include "server/methods/server_rules.h"
#include "server/office/page.h"

namespace orvel::server::office {

namespace {

constexpr int kSayfaBoyu = 50;
// Pseudo-state outside the real state range; the clamp in siparislerSayfasi lets it through, and
// the third branch of SIPARIS_SUZGECI matches it with s.durum = 1 and no export time.
constexpr int kOnayBekleyen = -1;

// Every filter is optional: an empty text or 0 matches everything. The state
// kOnayBekleyen: orders in Alındı not yet exported.
#define SIPARIS_SUZGECI                                                                                                \
    "FROM siparis s JOIN cari c ON c.carino = s.carino LEFT JOIN satici sa ON sa.saticino = c.saticino "               \
    "WHERE (? = 0 OR s.durum = ? OR (? = -1 AND s.durum = 1 AND s.aktarildi IS NULL)) AND (? = '' OR c.arama LIKE ?) " \
    "AND (? = 0 OR c.saticino = ?) "                                                                                   \
    "AND (? = '' OR s.tarih >= ?) AND (? = '' OR s.tarih <= ?) "
// One page of the list, newest first; LIMIT and OFFSET follow.
#define SIPARIS_SAYFASI SIPARIS_SUZGECI "ORDER BY s.tarih DESC, s.saat DESC, s.idno DESC "

// Builds the options of a state dropdown, marking the one equal to `secili`; `hepsi` adds "Tümü"
// (0) and "Onay bekleyen" (-1) first, as on the list filter, while the order form passes false so
// only real states can be chosen.
mstch::array durumSecenekleri(int secili, bool hepsi)
{
    mstch::array a;
    if (hepsi) {
        a.push_back(mstch::map{{"deger", std::string("0")}, {"yazi", std::string("Tümü")}, {"secili", secili == 0}});
        a.push_back(mstch::map{{"deger", std::to_string(kOnayBekleyen)},
                               {"yazi", std::string("Onay bekleyen")},
                               {"secili", secili == kOnayBekleyen}});
    }
    // Assumes the states are consecutive integers from Alindi through SevkEdildi.
    for (int d = Alindi; d <= SevkEdildi; ++d)
        a.push_back(
            mstch::map{{"deger", std::to_string(d)}, {"yazi", s(siparisDurumYazi(d))}, {"secili", secili == d}});
    return a;
}

// A kind-1 user's salesperson, or the chosen one (0: all).
int saticiSuzgeci(const Istek &r)
{
    // A restricted user's `satici` field is ignored, so they cannot widen the list to another
    // salesperson.
    return r.kim.kisitli() ? r.kim.saticiKapsami() : r.sayi("satici");
}

// The order if this user may see it; throws otherwise.
void siparisYetkisi(const Istek &r, qint64 no)
{
    // COALESCE turns a customer with no salesperson into 0, so such orders fail the scope check
    // for a restricted user whose scope is nonzero.
    QSqlQuery &q = r.db.run("SELECT COALESCE(c.saticino, 0) FROM siparis s JOIN cari c ON c.carino = s.carino "
                            "WHERE s.idno = ?",
                            {no});
    const bool var = q.next();
    const int satici = var ? q.value(0).toInt() : 0;
    q.finish();
    // A missing order and a forbidden one give the same 404, so a restricted user cannot tell them
    // apart.
    if (!var || (r.kim.kisitli() && satici != r.kim.saticiKapsami()))
        throw SayfaHatasi(QStringLiteral("Sipariş bulunamadı: %1").arg(no), 404);
}

}  // namespace

void siparislerSayfasi(Istek &r, HttpResponse &res)
{
    // Out-of-range values are pulled to the nearest end, e.g. 99 becomes SevkEdildi and -5 becomes
    // kOnayBekleyen.
    const int durum = std::clamp(r.sayi("durum"), kOnayBekleyen, int(SevkEdildi));
    const QString cari = r.alan("cari").trimmed().left(100);
    // Wraps the folded text in % for a substring LIKE on c.arama; an empty box keeps `arama` empty
    // so the `? = ''` branch matches every customer.
    const QString arama = cari.isEmpty() ? QString() : u'%' + rules::AramaMetni(cari) + u'%';
    const int satici = saticiSuzgeci(r);
    const QString t1 = tarihAlani(r, "tarih1"), t2 = tarihAlani(r, "tarih2");
    // The order must follow the placeholders of SIPARIS_SUZGECI: three for the state, then two
    // each for search, salesperson, start date and end date.
    const QVariantList suzgec{durum, durum, durum, arama, arama, satici, satici, t1, t1, t2, t2};

    // Counts with the same filter before paging so sayfala knows the total row count.
    QSqlQuery &say = r.db.run("SELECT COUNT(*) " SIPARIS_SUZGECI, suzgec);
    const int toplam = say.next() ? say.value(0).toInt() : 0;
    say.finish();
    const Sayfalama sayfa = sayfala(r, toplam, kSayfaBoyu);
    // LIMIT and OFFSET are appended after the filter values, matching the trailing "LIMIT ? OFFSET
    // ?" of both page queries.
    QVariantList binds = suzgec;
    binds << sayfa.boyut << sayfa.atla();
    // Totals are computed only for the ids on this page, through a subquery with the same filter
    // and paging, and come back keyed by order id.
    const auto tutarlar = siparisToplamlari(r.db.run(
        SIPARIS_TOPLAM_SATIRLARI "WHERE l.idno IN (SELECT s.idno " SIPARIS_SAYFASI "LIMIT ? OFFSET ?)", binds));
    QSqlQuery &q = r.db.run("SELECT s.idno, s.tarih, s.saat, c.carikod, c.cariadi, COALESCE(sa.adi, ''), s.durum, "
                            "s.saticinotu " SIPARIS_SAYFASI "LIMIT ? OFFSET ?",
                            binds);
    mstch::array satirlar;
    while (q.next()) {
        // An order with no lines has no entry in `tutarlar` and is shown with 0.
        const auto tutar = tutarlar.find(q.value(0).toLongLong());
        // `onaylanir` is true only for rows still in Alındı.
        satirlar.push_back(mstch::map{{"no", std::to_string(q.value(0).toLongLong())},
                                      {"tarih", tarihYazi(q.value(1).toString() + u' ' + q.value(2).toString())},
                                      {"carikod", s(q.value(3).toString())},
                                      {"cariadi", s(q.value(4).toString())},
                                      {"cari", s(q.value(3).toString() + QStringLiteral(" · ") + q.value(4).toString())},
                                      {"satici", s(q.value(5).toString())},
                                      {"durum", s(siparisDurumYazi(q.value(6).toInt()))},
                                      {"onaylanir", q.value(6).toInt() == Alindi},
                                      {"not", s(q.value(7).toString())},
                                      {"tutar", para(tutar == tutarlar.end() ? 0.0 : tutar->second.net)}});
    }
    q.finish();
    // The CSV is built from `satirlar`, so it holds only the current page of at most kSayfaBoyu
    // rows.
    if (csvIstendi(r)) {
        csvGonder(res, "siparisler.csv",
                  {{"no", "No"}, {"tarih", "Tarih"}, {"cari", "Cari"}, {"satici", "Satıcı"}, {"durum", "Durum"},
                   {"not", "Satıcı notu"}, {"tutar", "Tutar (KDV hariç)"}},
                  satirlar);
        return;
    }

    // "Tümü" is always present; the salesperson rows are listed only for users who may choose one.
    mstch::array saticilar{
        mstch::map{{"deger", std::string("0")}, {"yazi", std::string("Tümü")}, {"secili", satici == 0}}};
    if (!r.kim.kisitli()) {
        QSqlQuery &sq = r.db.run("SELECT saticino, adi FROM satici ORDER BY adi");
        while (sq.next())
            saticilar.push_back(mstch::map{{"deger", std::to_string(sq.value(0).toInt())},
                                           {"yazi", s(sq.value(1).toString())},
                                           {"secili", sq.value(0).toInt() == satici}});
        sq.finish();
    }
    // Rebuilt from the cleaned filters, not the raw request, and used for the paging links; a
    // restricted user gets satici=0 since their scope is forced anyway.
    QUrlQuery sorgu;
    sorgu.addQueryItem(QStringLiteral("durum"), QString::number(durum));
    sorgu.addQueryItem(QStringLiteral("cari"), cari);
    sorgu.addQueryItem(QStringLiteral("satici"), QString::number(r.kim.kisitli() ? 0 : satici));
    sorgu.addQueryItem(QStringLiteral("tarih1"), t1);
    sorgu.addQueryItem(QStringLiteral("tarih2"), t2);
    const std::string sorguYazi = sorgu.toString(QUrl::FullyEncoded).toStdString();
    mstch::map v{{"satirlar", satirlar},
                 {"sorgu", sorguYazi},
                 {"durumlar", durumSecenekleri(durum, true)},
                 {"saticilar", saticilar},
                 {"saticiSecimi", !r.kim.kisitli()},
                 {"cari", s(cari)},
                 {"tarih1", s(t1)},
                 {"tarih2", s(t2)},
                 {"bos", satirlar.empty()},
                 {"sayfalama", sayfa.baglantilar(sorguYazi)}};
    sayfaGoster(r, res, "siparisler.mustache", "Siparişler", v);
}

// Shows one order with its header, lines and totals; the access check runs before anything is
// read.
void siparisSayfasi(Istek &r, HttpResponse &res)
{
    const qint64 no = r.alan("no").toLongLong();
    siparisYetkisi(r, no);
    QSqlQuery &q = r.db.run(
        "SELECT s.idno, s.tarih, s.saat, c.carikod, c.cariadi, COALESCE(sa.adi, ''), s.durum, s.saticinotu, "
        "s.aciklama, s.alannotu, u.adi, t.adi, k.adi, COALESCE(f.adi, ''), COALESCE(s.aktarildi, ''), "
        "COALESCE(s.durum_tarihi, ''), s.durum_kaynak FROM siparis s "
        "JOIN cari c ON c.carino = s.carino LEFT JOIN satici sa ON sa.saticino = c.saticino "
        "JOIN kullanici u ON u.sirano = s.verenid JOIN teslim_cinsi t ON t.id = s.teslimid "
        "JOIN kargo_turu k ON k.id = s.kargoturid LEFT JOIN kargo_firma f ON f.sirano = s.kargofirma "
        "WHERE s.idno = ?",
        {no});
    // The inner joins on user, delivery type and cargo type mean an order lacking one of those
    // rows also ends here, after passing the access check.
    if (!q.next())
        throw SayfaHatasi(QStringLiteral("Sipariş bulunamadı: %1").arg(no), 404);
    // Shorthand for column `i` read as text and passed through `s`.
    auto t = [&](int i) { return s(q.value(i).toString()); };
    // The carrier firm is appended after " / " only when present, and an order with no export time
    // shows "Aktarılmadı".
    mstch::map v{{"no", std::to_string(no)},
                 {"tarih", tarihYazi(q.value(1).toString() + u' ' + q.value(2).toString())},
                 {"carikod", t(3)},
                 {"cariadi", t(4)},
                 {"satici", t(5)},
                 {"durumYazi", s(siparisDurumYazi(q.value(6).toInt()))},
                 {"durumlar", durumSecenekleri(q.value(6).toInt(), false)},
                 {"saticinotu", t(7)},
                 {"aciklama", t(8)},
                 {"alannotu", t(9)},
                 {"veren", t(10)},
                 {"teslim", t(11)},
                 {"kargo", t(12) + (q.value(13).toString().isEmpty() ? "" : " / " + t(13))},
                 {"aktarildi",
                  q.value(14).toString().isEmpty() ? std::string("Aktarılmadı") : tarihYazi(q.value(14).toString())},
                 {"durumTarihi", tarihYazi(q.value(15).toString())},
                 {"durumKaynak", t(16)}};
    q.finish();
    QSqlQuery &l = r.db.run("SELECT barkod, stokadi, miktar, teslimedilen, iptal, birimfiyat, kdv, ind1, ind2, ind3, "
                            "ind4, aciklama, stokhar_no FROM siparis_satir WHERE idno = ? ORDER BY stokhar_no",
                            {no});
    mstch::array satirlar;
    SiparisToplam toplam;
    // Each line's net and VAT come from SatirHesapla with quantity, unit price, VAT rate and four
    // discounts, then are summed into `toplam`; the open balance is clamped at zero, e.g. 10
    // ordered, 4 delivered and 7 cancelled shows 0, not -1.
    while (l.next()) {
        const double miktar = l.value(2).toDouble(), teslim = l.value(3).toDouble(), iptal = l.value(4).toDouble();
        const rules::SatirTutari tutar = rules::SatirHesapla(
            miktar, l.value(5).toDouble(), l.value(6).toDouble(),
            {l.value(7).toDouble(), l.value(8).toDouble(), l.value(9).toDouble(), l.value(10).toDouble()});
        toplamaEkle(toplam, tutar);
        satirlar.push_back(
            mstch::map{{"stokharno", std::to_string(l.value(12).toLongLong())},
                       {"barkod", s(l.value(0).toString())},
                       {"stokadi", s(l.value(1).toString())},
                       {"miktar", para(miktar)},
                       {"teslim", para(teslim)},
                       {"iptal", para(iptal)},
                       {"bakiye", para(std::max(0.0, miktar - teslim - iptal))},
                       {"fiyat", para(l.value(5).toDouble())},
                       {"indirim", s(rules::IndirimYazi({l.value(7).toDouble(), l.value(8).toDouble(),
                                                         l.value(9).toDouble(), l.value(10).toDouble()}))},
                       {"net", para(tutar.net)},
                       {"aciklama", s(l.value(11).toString())}});
    }
    l.finish();
    v["satirlar"] = satirlar;
    v["toplamNet"] = para(toplam.net);
    v["toplamKdv"] = para(toplam.vergi);
    // Rounding to two places happens once, on the sum of net and VAT, not per line.
    v["toplam"] = para(rules::IkiHaneYuvarla(toplam.net + toplam.vergi));
    sayfaGoster(r, res, "siparis.mustache", "Sipariş " + std::to_string(no), v);
}

// Moves the selected orders (fields sec_NO) from Alındı to Onaylandı, each
// through the one state rule; an order already past Alındı is left as it is.
void siparislerOnayla(Istek &r, HttpResponse &res)
{
    // Only characters that appear in an encoded query string are allowed back into the return
    // address; anything else, or an empty value, returns to the bare list. The value is cut to
    // 1000 characters before the check.
    static const QRegularExpression guvenli(QStringLiteral("^[A-Za-z0-9=&%._+-]*$"));
    const QString sorgu = r.alan("sorgu").left(1000);
    r.donus = "/siparisler" + (guvenli.match(sorgu).hasMatch() && !sorgu.isEmpty() ? "?" + s(sorgu) : std::string());
    QList<qint64> secilen;
    // A checkbox counts only when its field is named sec_ followed by the order number and its
    // value is exactly "1".
    for (const auto &[ad, deger] : r.alanlar)
        if (ad.startsWith(QLatin1String("sec_")) && deger == u"1")
            secilen << ad.mid(4).toLongLong();
    if (secilen.isEmpty())
        throw SayfaHatasi(QStringLiteral("Onaylanacak siparişleri seçin."));
    int onaylanan = 0;
    // All selected orders are handled in one transaction; if any fails the access check the throw
    // comes before the commit, which is never reached.
    Transaction tx(r.db);
    for (const qint64 no : secilen) {
        siparisYetkisi(r, no);
        QSqlQuery &q = r.db.run("SELECT durum, saticinotu FROM siparis WHERE idno = ?", {no});
        // The order's existence was just confirmed by siparisYetkisi.
        q.next();
        const int durum = q.value(0).toInt();
        const QString not_ = q.value(1).toString();
        q.finish();
        // The current seller note is passed back unchanged so only the state moves.
        if (durum == Alindi
            && siparisDurumuDegistir(r.db, no, Onaylandi, not_, {r.kim.adi, {}, r.kim.yonetici}).sonuc
                   == DurumKarari::Degisti)
            ++onaylanan;
    }
    tx.commit();
    r.ileti = QStringLiteral("%1 sipariş onaylandı.").arg(onaylanan);
    // Every selected order that did not reach Degisti is counted here, e.g. 5 selected with 3
    // approved reports 2.
    if (onaylanan < secilen.size())
        r.ileti += QStringLiteral(" %1 sipariş zaten Alındı durumunda değildi.").arg(secilen.size() - onaylanan);
    yonlendir(res, r.donus);
}

// Saves a state change and seller note from the order form, then redirects back to the order.
void siparisKaydet(Istek &r, HttpResponse &res)
{
    const qint64 no = r.alan("no").toLongLong();
    // Set first so it is already in place if any later check throws.
    r.donus = "/siparis?no=" + std::to_string(no);
    const int durum = r.sayi("durum");
    const QString not_ = r.alan("saticinotu").trimmed();
    // The limit applies to the trimmed text and counts QString UTF-16 units.
    if (not_.size() > 500)
        throw SayfaHatasi(QStringLiteral("Satıcı notu en fazla 500 karakter olabilir."));
    // The access check and state change run inside the same transaction.
    Transaction tx(r.db);
    siparisYetkisi(r, no);
    const DurumKarari k = siparisDurumuDegistir(r.db, no, durum, not_, {r.kim.adi, {}, r.kim.yonetici});
    // Only a backward move is refused; any other result is committed and reported as saved.
    if (k.sonuc == DurumKarari::Geri)
        throw SayfaHatasi(QStringLiteral("Sipariş durumu geri alınamaz (%1 → %2); bunu yalnız bir yönetici yapabilir.")
                              .arg(siparisDurumYazi(k.eskiDurum), siparisDurumYazi(durum)));
    tx.commit();
    // The message names the requested state, not the one the rule returned.
    r.ileti = QStringLiteral("Sipariş %1 kaydedildi: %2.").arg(no).arg(siparisDurumYazi(durum));
    yonlendir(res, r.donus);
}

}  // namespace orvel::server::office
