// "Cariler": customers with their salesperson, balance and users. The ERP's
// import is the normal way in; an administrator may add or correct one here,
// and the ERP later matches it by its code (carikod).
#include <QSqlQuery>
#include <QUrl>

#include "rules/turkish_folding.h"
#include "server/office/page.h"
#include "server/store/search_index.h"

namespace orvel::server::office {

namespace {

// Rows per list page. For the CSV download sayfala uses the whole filtered count as the page size
// instead.
constexpr int kSayfaBoyu = 50;

// A text in the code or name, the salesperson (0 all, -1 none for kind 1 without one).
#define CARI_SUZGECI                                                                                         \
    "FROM cari c LEFT JOIN satici sa ON sa.saticino = c.saticino "                                           \
    "LEFT JOIN (SELECT carino, SUM(borc - alacak) AS bakiye FROM cari_hareket GROUP BY carino) h "          \
    "ON h.carino = c.carino WHERE (? = '' OR c.arama LIKE ?) AND (? = 0 OR c.saticino = ?) "

// The fields of the form beside the code, in table order.
const char *const kAlanlar[] = {"cariadi", "yetkili", "adres1", "adres2", "ilce",
                                "il",      "tel1",    "gsm",    "email",  "vergidairesi", "vergino"};

// Restricted staff are held to their own salesperson scope whatever the request says. Everyone
// else chooses one with the "satici" field, so a restricted user cannot widen the list by editing
// the URL.
int saticiSecimi(const Istek &r)
{
    return r.kim.kisitli() ? r.kim.saticiKapsami() : r.sayi("satici");
}

// Builds the salesperson drop-down. The first entry has value 0 and is labelled `hicbiri`; every
// salesperson follows by name, and the entry whose number equals `secili` is marked. With secili 0
// the first entry is selected: the list page labels it "Tümü" and the form "Yok".
mstch::array saticiSecenekleri(Db &db, int secili, const char *hicbiri)
{
    mstch::array a{mstch::map{{"deger", std::string("0")}, {"yazi", std::string(hicbiri)}, {"secili", secili == 0}}};
    QSqlQuery &q = db.run("SELECT saticino, adi FROM satici ORDER BY adi");
    while (q.next())
        a.push_back(mstch::map{{"deger", std::to_string(q.value(0).toInt())},
                               {"yazi", s(q.value(1).toString())},
                               {"secili", q.value(0).toInt() == secili}});
    q.finish();
    return a;
}

}  // namespace

// Counts the filtered rows to fix the page, then loads the users of that page's customers, then
// the page rows with salesperson name and balance. It either renders them or sends them as CSV.
void carilerSayfasi(Istek &r, HttpResponse &res)
{
    const QString metin = r.alan("ara").trimmed().left(100);
    // The search text is capped at 100 characters, folded with rules::AramaMetni and wrapped in %
    // for a contains match against c.arama. Empty text stays a null string.
    const QString ara = metin.isEmpty() ? QString() : u'%' + rules::AramaMetni(metin) + u'%';
    const int satici = saticiSecimi(r);
    // Each value is bound twice because CARI_SUZGECI uses each one once to test for "no filter"
    // and once to filter.
    const QVariantList suzgec{ara, ara, satici, satici};
    QSqlQuery &say = r.db.run("SELECT COUNT(*) " CARI_SUZGECI, suzgec);
    const int toplam = say.next() ? say.value(0).toInt() : 0;
    say.finish();
    const Sayfalama sayfa = sayfala(r, toplam, kSayfaBoyu);
    // The paging values follow the four filter values, matching the placeholder order: the
    // filter's four, then LIMIT and OFFSET.
    QVariantList binds = suzgec;
    binds << sayfa.boyut << sayfa.atla();
    std::map<int, QStringList> kullanicilar;
    // The subquery repeats the page's filter, order and LIMIT/OFFSET, so only users of the
    // customers on this page are fetched, in one query rather than one per row.
    QSqlQuery &u = r.db.run("SELECT carino, adi FROM kullanici WHERE carino IN (SELECT c.carino " CARI_SUZGECI
                            "ORDER BY c.carikod LIMIT ? OFFSET ?) ORDER BY adi",
                            binds);
    while (u.next())
        kullanicilar[u.value(0).toInt()] << u.value(1).toString();
    u.finish();
    QSqlQuery &q = r.db.run("SELECT c.carino, c.carikod, c.cariadi, COALESCE(sa.adi, ''), c.il, COALESCE(h.bakiye, 0) "
                            CARI_SUZGECI "ORDER BY c.carikod LIMIT ? OFFSET ?",
                            binds);
    mstch::array satirlar;
    // A customer without users gets an empty string, because operator[] inserts an empty list for
    // its number.
    while (q.next())
        satirlar.push_back(mstch::map{{"no", std::to_string(q.value(0).toInt())},
                                      {"carikod", s(q.value(1).toString())},
                                      {"cariadi", s(q.value(2).toString())},
                                      {"satici", s(q.value(3).toString())},
                                      {"il", s(q.value(4).toString())},
                                      {"bakiye", para(q.value(5).toDouble())},
                                      {"kullanicilar", s(kullanicilar[q.value(0).toInt()].join(QStringLiteral(", ")))}});
    q.finish();
    // In CSV mode sayfala made the page hold every filtered row, so the file carries the whole
    // filtered list, not one page.
    if (csvIstendi(r)) {
        csvGonder(res, "cariler.csv",
                  {{"carikod", "Cari kodu"},
                   {"cariadi", "Cari adı"},
                   {"satici", "Satıcı"},
                   {"il", "İl"},
                   {"bakiye", "Bakiye"},
                   {"kullanicilar", "Kullanıcılar"}},
                  satirlar);
        return;
    }
    mstch::map v{{"satirlar", satirlar},
                 {"bos", satirlar.empty()},
                 {"ara", s(metin)},
                 {"saticiSecimi", !r.kim.kisitli()},
                 {"yonetici", r.kim.yonetici},
                 {"sayfalama", sayfa.baglantilar(suzgecSorgusu(r, {"ara", "satici"}))}};
    // Salesperson choices are built only when the filter is shown, that is, for unrestricted
    // staff.
    if (!r.kim.kisitli())
        v["saticilar"] = saticiSecenekleri(r.db, satici, "Tümü");
    sayfaGoster(r, res, "cariler.mustache", "Cariler", v);
}

// The form of a new customer, or with `no` of an existing one.
void cariSayfasi(Istek &r, HttpResponse &res)
{
    // Admins only; the 403 stops the request before anything is read.
    yoneticiGerekli(r);
    // With no 0 the form is empty for a new customer. Otherwise the row is loaded, and a missing
    // row gives 404.
    const int no = r.sayi("no");
    mstch::map v{{"no", std::to_string(no)}, {"yeni", no == 0}};
    int satici = 0;
    if (no) {
        QSqlQuery &q = r.db.run("SELECT carikod, COALESCE(saticino, 0), cariadi, yetkili, adres1, adres2, ilce, il, "
                                "tel1, gsm, email, vergidairesi, vergino FROM cari WHERE carino = ?",
                                {no});
        if (!q.next())
            throw SayfaHatasi(QStringLiteral("Cari bulunamadı."), 404);
        v["carikod"] = s(q.value(0).toString());
        satici = q.value(1).toInt();
        // Form fields come from column 2 onwards in kAlanlar order, so the SELECT column list must
        // keep that order.
        for (int i = 0; i < int(std::size(kAlanlar)); ++i)
            v[kAlanlar[i]] = s(q.value(i + 2).toString());
        q.finish();
    }
    v["saticilar"] = saticiSecenekleri(r.db, satici, "Yok");
    // For an existing customer the title adds its code, stored above as a std::string.
    sayfaGoster(r, res, "cari.mustache", no ? "Cari " + boost::get<std::string>(v["carikod"]) : "Yeni cari", v);
}

// Saves the form as a new customer (no 0) or over an existing one, in one transaction. The fields
// are checked, the salesperson must exist and a new code must be unique. Afterwards the search
// text is rebuilt from code and name.
void cariKaydet(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    int no = r.sayi("no");
    // Set first, so a SayfaHatasi thrown by a check redirects back to this form with its message.
    r.donus = no ? "/cari?no=" + std::to_string(no) : "/cari";
    QVariantList degerler;
    // Fields are read in kAlanlar order so that degerler lines up with the INSERT and UPDATE
    // column lists. Any field over 200 characters rejects the whole save.
    for (const char *ad : kAlanlar) {
        const QString d = r.alan(ad).trimmed();
        if (d.size() > 200)
            throw SayfaHatasi(QStringLiteral("Alanlar en fazla 200 karakter olabilir."));
        degerler << d;
    }
    const QString cariadi = degerler[0].toString();
    if (cariadi.isEmpty())
        throw SayfaHatasi(QStringLiteral("Cari adı boş olamaz."));
    const int satici = r.sayi("saticino");
    // Zero or a negative number stores a typed null int instead of a salesperson.
    const QVariant saticino = satici > 0 ? QVariant(satici) : QVariant(QMetaType(QMetaType::Int));
    Transaction tx(r.db);
    if (satici > 0) {
        QSqlQuery &q = r.db.run("SELECT 1 FROM satici WHERE saticino = ?", {satici});
        const bool var = q.next();
        q.finish();
        if (!var)
            throw SayfaHatasi(QStringLiteral("Satıcı bulunamadı."));
    }
    QString carikod;
    // Only a new customer takes a code from the form. An existing one keeps its stored code, which
    // this handler never changes.
    if (no == 0) {
        // Kept as typed (trimmed): the ERP's file matches it exactly.
        carikod = r.alan("carikod").trimmed();
        if (carikod.isEmpty() || carikod.size() > 50)
            throw SayfaHatasi(QStringLiteral("Cari kodu boş olamaz ve en fazla 50 karakter olabilir."));
        QSqlQuery &q = r.db.run("SELECT 1 FROM cari WHERE carikod = ?", {carikod});
        const bool var = q.next();
        q.finish();
        if (var)
            throw SayfaHatasi(QStringLiteral("Bu cari kodu zaten var: %1").arg(carikod));
        QVariantList binds{carikod, saticino};
        binds << degerler;
        QSqlQuery &e = r.db.run("INSERT INTO cari (carikod, saticino, cariadi, yetkili, adres1, adres2, ilce, il, "
                                "tel1, gsm, email, vergidairesi, vergino) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                "RETURNING carino",
                                binds);
        // RETURNING gives the new carino. It replaces `no`, so the search update and the log below
        // address the new row.
        e.next();
        no = e.value(0).toInt();
        e.finish();
    } else {
        QSqlQuery &q = r.db.run("SELECT carikod FROM cari WHERE carino = ?", {no});
        if (!q.next())
            throw SayfaHatasi(QStringLiteral("Cari bulunamadı."));
        carikod = q.value(0).toString();
        q.finish();
        QVariantList binds{saticino};
        binds << degerler << no;
        r.db.run("UPDATE cari SET saticino = ?, cariadi = ?, yetkili = ?, adres1 = ?, adres2 = ?, ilce = ?, il = ?, "
                 "tel1 = ?, gsm = ?, email = ?, vergidairesi = ?, vergino = ? WHERE carino = ?",
                 binds);
    }
    // arama is rebuilt on every save from code and name, so the list's search sees an edited name.
    r.db.run("UPDATE cari SET arama = ? WHERE carino = ?", {cariAramaMetni(carikod, cariadi), no});
    // `no` may now hold the new carino, so whether this was an insert is read again from the
    // request.
    const bool yeni = r.sayi("no") == 0;
    kayitYaz(r.db, r.kim, yeni ? QStringLiteral("Cari eklendi") : QStringLiteral("Cari değişti"),
             QStringLiteral("%1 · %2 (satıcı %3)").arg(carikod, cariadi).arg(satici));
    tx.commit();
    r.ileti = QStringLiteral("Cari %1 %2.").arg(carikod, yeni ? QStringLiteral("eklendi") : QStringLiteral("kaydedildi"));
    // Goes back to the list filtered by the saved code. The code is percent-encoded so that codes
    // with spaces or & survive in the URL.
    r.donus = "/cariler?ara=" + QUrl::toPercentEncoding(carikod).toStdString();
    yonlendir(res, r.donus);
}

}  // namespace orvel::server::office
