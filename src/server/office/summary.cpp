// "Özet": today's and this week's orders, the orders in each state, open
// requests and outbox failures, and a server-drawn chart of the last 30 days.
#include <QDate>
#include <QSqlQuery>
#include <cmath>

#include "rules/rounding.h"
#include "server/exchange/exchange_record.h"
#include "server/methods/line_tables.h"
#include "server/methods/server_rules.h"
#include "server/office/page.h"

namespace orvel::server::office {

namespace {

// Orders and their net amounts per day from `ilk` on (a kind-1 user: his salesperson's only).
std::map<QString, std::pair<int, double>> gunluk(Db &db, const QString &ilk, int satici)
{
    const auto toplam = siparisToplamlari(db.run(SIPARIS_TOPLAM_SATIRLARI
                                                 "JOIN cari c ON c.carino = o.carino WHERE o.tarih >= ? "
                                                 "AND (? = 0 OR c.saticino = ?)",
                                                 {ilk, satici, satici}));
    std::map<QString, std::pair<int, double>> m;
    QSqlQuery &q = db.run("SELECT s.idno, s.tarih FROM siparis s JOIN cari c ON c.carino = s.carino "
                          "WHERE s.tarih >= ? AND (? = 0 OR c.saticino = ?)",
                          {ilk, satici, satici});
    while (q.next()) {
        // Days are keyed by the raw tarih text. grafik and ozetSayfasi look keys up as yyyy-MM-dd,
        // so only dates stored in that form are found.
        auto &[adet, tutar] = m[q.value(1).toString()];
        ++adet;
        if (const auto it = toplam.find(q.value(0).toLongLong()); it != toplam.end())
            tutar = rules::IkiHaneYuvarla(tutar + it->second.net);
    }
    q.finish();
    return m;
}

// Reads one integer from the first row of sql, and gives 0 if there is no row.
int sayi(Db &db, const char *sql)
{
    QSqlQuery &q = db.run(sql);
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}

// Bars of the daily amount, a line of the daily order count; all in SVG units.
mstch::map grafik(const std::map<QString, std::pair<int, double>> &gunler, const QDate &bugun)
{
    constexpr int kGen = 1000, kYuk = 220, kSol = 70, kSag = 50, kUst = 20, kAlt = 40, kGun = 30;
    // The maxima start at 1, not 0, so an empty month divides by 1 and draws flat bars and a line
    // along the bottom.
    double enCokTutar = 1;
    int enCokAdet = 1;
    for (const auto &[g, v] : gunler) {
        enCokTutar = std::max(enCokTutar, v.second);
        enCokAdet = std::max(enCokAdet, v.first);
    }
    // Each day gets (1000 - 70 - 50) / 30 ≈ 29.33 units of width, and the plot is 220 - 20 - 40 =
    // 160 units high.
    const double adim = double(kGen - kSol - kSag) / kGun, yukseklik = kYuk - kUst - kAlt;
    mstch::array cubuklar, noktalar;
    std::string cizgi;
    for (int i = 0; i < kGun; ++i) {
        // Index 0 is 29 days before today and index 29 is today, which matches the 30-day window
        // that ozetSayfasi queries.
        const QDate d = bugun.addDays(i - kGun + 1);
        const auto it = gunler.find(d.toString(QStringLiteral("yyyy-MM-dd")));
        const int adet = it == gunler.end() ? 0 : it->second.first;
        const double tutar = it == gunler.end() ? 0 : it->second.second;
        // Bar height grows with the amount. For example, half the maximum amount gives h = 80, so
        // the bar's top sits at y = 20 + 160 - 80 = 100.
        const double x = kSol + i * adim, h = yukseklik * tutar / enCokTutar;
        // The point rises with the count: the maximum count gives cy = 20 at the top, and 0 gives
        // cy = 180 at the baseline.
        const double cy = kUst + yukseklik * (1 - double(adet) / enCokAdet);
        const std::string ipucu = d.toString(QStringLiteral("dd.MM.yyyy")).toStdString() + ": " + std::to_string(adet)
                                  + " sipariş, " + para(tutar);
        // The bar starts 2 units inside its slot and is int(29.33 - 4) = 25 wide, which leaves a
        // gap between neighbouring bars.
        cubuklar.push_back(mstch::map{{"x", std::to_string(int(x + 2))},
                                      {"y", std::to_string(int(kUst + yukseklik - h))},
                                      {"w", std::to_string(int(adim - 4))},
                                      {"h", std::to_string(int(h))},
                                      {"ipucu", ipucu},
                                      {"etiket", d.day() % 5 == 0 || i == kGun - 1},
                                      {"gun", d.toString(QStringLiteral("dd.MM")).toStdString()},
                                      {"tx", std::to_string(int(x + adim / 2))}});
        // Points are "x,y" pairs separated by single spaces, with no leading space, centred on
        // each bar.
        cizgi += (i ? " " : "") + std::to_string(int(x + adim / 2)) + "," + std::to_string(int(cy));
        noktalar.push_back(mstch::map{{"cx", std::to_string(int(x + adim / 2))}, {"cy", std::to_string(int(cy))}});
    }
    return mstch::map{{"genislik", std::to_string(kGen)},
                      {"yukseklik", std::to_string(kYuk)},
                      {"cubuklar", cubuklar},
                      {"noktalar", noktalar},
                      {"cizgi", cizgi},
                      {"solX", std::to_string(kSol - 6)},
                      {"sagX", std::to_string(kGen - kSag + 6)},
                      {"ustY", std::to_string(kUst + 4)},
                      {"altY", std::to_string(kUst + int(yukseklik))},
                      {"eksenX2", std::to_string(kGen - kSag)},
                      {"etiketY", std::to_string(kYuk - kAlt + 18)},
                      {"enCokTutar", para(enCokTutar)},
                      {"enCokAdet", std::to_string(enCokAdet)}};
}

}  // namespace

void ozetSayfasi(Istek &r, HttpResponse &res)
{
    // The salesperson scope is passed to every query on this page. A value of 0 reaches the
    // queries as "no restriction".
    const int satici = r.kim.saticiKapsami();
    const QDate bugun = QDate::currentDate();
    // dayOfWeek runs from Monday = 1 to Sunday = 7, so on a Wednesday (3) this moves back 2 days
    // to Monday. The week start is never more than 6 days back, so it always falls inside the
    // 30-day map below.
    const QDate haftaBasi = bugun.addDays(1 - bugun.dayOfWeek());
    // bugun - 29 through today is exactly the 30 days that grafik draws, so one query feeds both
    // the totals and the chart.
    const auto gunler = gunluk(r.db, bugun.addDays(-29).toString(QStringLiteral("yyyy-MM-dd")), satici);
    int bugunAdet = 0, haftaAdet = 0;
    double bugunTutar = 0, haftaTutar = 0;
    for (const auto &[g, v] : gunler) {
        const QDate d = QDate::fromString(g, QStringLiteral("yyyy-MM-dd"));
        if (d == bugun) {
            bugunAdet += v.first;
            // Amounts are rounded after each addition, the same way gunluk adds them.
            bugunTutar = rules::IkiHaneYuvarla(bugunTutar + v.second);
        }
        if (d >= haftaBasi) {
            haftaAdet += v.first;
            haftaTutar = rules::IkiHaneYuvarla(haftaTutar + v.second);
        }
    }
    mstch::array durumlar;
    QSqlQuery &q = r.db.run("SELECT s.durum, COUNT(*) FROM siparis s JOIN cari c ON c.carino = s.carino "
                            "WHERE (? = 0 OR c.saticino = ?) GROUP BY s.durum ORDER BY s.durum",
                            {satici, satici});
    std::map<int, int> adetler;
    while (q.next())
        adetler[q.value(0).toInt()] = q.value(1).toInt();
    q.finish();
    // Every state from Alindi to SevkEdildi is listed. A state with no orders reads 0 through
    // operator[] on the map.
    for (int d = Alindi; d <= SevkEdildi; ++d)
        durumlar.push_back(mstch::map{
            {"durum", s(siparisDurumYazi(d))}, {"deger", std::to_string(d)}, {"adet", std::to_string(adetler[d])}});
    mstch::map v{{"bugunAdet", std::to_string(bugunAdet)},
                 {"bugunTutar", para(bugunTutar)},
                 {"haftaAdet", std::to_string(haftaAdet)},
                 {"haftaTutar", para(haftaTutar)},
                 {"durumlar", durumlar},
                 {"grafik", grafik(gunler, bugun)},
                 {"yonetici", r.kim.yonetici}};
    // The count of orders waiting for approval is shown only when the approval switch is on. It
    // counts orders still in Alindi that have no aktarildi time.
    if (ayarAcik(r.db, "onay_gerekli")) {
        QSqlQuery &o = r.db.run("SELECT COUNT(*) FROM siparis s JOIN cari c ON c.carino = s.carino WHERE s.durum = ? "
                                "AND s.aktarildi IS NULL AND (? = 0 OR c.saticino = ?)",
                                {int(Alindi), satici, satici});
        v["onayBekleyen"] = std::to_string(o.next() ? o.value(0).toInt() : 0);
        o.finish();
    }
    // Request, mail-failure and exchange counts appear only for administrators, and they are not
    // limited by salesperson.
    if (r.kim.yonetici) {
        v["istekler"] = std::to_string(
            sayi(r.db, "SELECT COUNT(*) FROM giden_posta WHERE tur IN ('FORM', 'ISTEK') AND istek_durum = ''"));
        v["postaHatalari"] = std::to_string(
            sayi(r.db, "SELECT COUNT(*) FROM giden_posta WHERE gonderildi IS NULL AND deneme > 0"));
        mstch::array uyarilar;
        if (const int n = bugunHataliAktarim(r.db))
            uyarilar.push_back(mstch::map{{"metin", "Bugün " + std::to_string(n) + " aktarım dosyası hatalı."}});
        if (okunmuyor(sonAktarimKlasoru(r.db)))
            uyarilar.push_back(mstch::map{{"metin", std::string("Aktarım klasörü beş dakikadır okunmadı.")}});
        v["uyarilar"] = uyarilar;
    }
    sayfaGoster(r, res, "ozet.mustache", "Özet", v);
}

}  // namespace orvel::server::office
