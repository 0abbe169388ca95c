// "Ayarlar": the company's details, the mail sender, the two switches of the
// order flow, and the exchange folder's state. All in table `ayar`, which the
// server reads where it uses it: a change takes effect without a restart.
#include <QSqlQuery>

#include "server/exchange/exchange_record.h"
#include "server/mail/mail_sender.h"
#include "server/methods/server_rules.h"
#include "server/office/page.h"

namespace orvel::server::office {

namespace {

// Each Alan is one text setting: anahtar is both its key in `ayar` and its form field name, etiket
// is the label shown on the page, and enCok is the most characters accepted after trimming.
struct Alan {
    const char *anahtar, *etiket;
    int enCok;
    // Only address fields are checked with isMailAddress on save, and they also get the "email"
    // input type on the page.
    bool adres;  // a mail address, or empty
};
// ayarlarSayfasi and ayarlarKaydet both walk this table in the same order, so a new row here
// appears on the page and is saved with no other change. Only firma_adres, at 500, is above 254,
// so it is the only row that gets the "cok" flag.
const Alan kAlanlar[] = {{"firma", "Firma adı", 200, false},
                         {"firma_adres", "Adres", 500, false},
                         {"firma_telefon", "Telefon", 100, false},
                         {"firma_mail", "Firma posta adresi (isteklerin alıcısı)", 254, true},
                         {"posta_gonderen", "Giden postanın göndereni (boşsa firma posta adresi)", 254, true}};

// A switch is stored as the text "1" or "0" under its key, and ayarAcik reads it back.
struct Anahtar {
    const char *anahtar, *etiket;
};
const Anahtar kAnahtarlar[] = {{"bayi_posta", "Sipariş durumu değişince bayiye posta gönder"},
                               {"onay_gerekli", "Siparişler onaydan sonra ERP'ye aktarılsın"}};

}  // namespace

// If the last exchange record has no folder, the page gets only klasorYok and none of the other
// keys. Otherwise it gets the folder, its last time, whether it is flagged as not being read, and
// how many files are in its failed list. The settings page and the transfer page share this.
mstch::map aktarimDurumu(Db &db)
{
    const AktarimKlasoru k = sonAktarimKlasoru(db);
    if (k.klasor.isEmpty())
        return mstch::map{{"klasorYok", true}};
    return mstch::map{{"klasor", s(k.klasor)},
                      {"son", tarihYazi(k.son.toString(QStringLiteral("yyyy-MM-dd hh:mm")))},
                      {"duruk", okunmuyor(k)},
                      {"basarisiz", std::to_string(basarisizDosyalar(k.klasor).size())}};
}

void ayarlarSayfasi(Istek &r, HttpResponse &res)
{
    // The admin check comes before any read of `ayar`.
    yoneticiGerekli(r);
    mstch::array alanlar, anahtarlar;
    // Each field's current value comes from ayarOku, so the form always shows what is stored now,
    // not what was last posted.
    for (const Alan &a : kAlanlar)
        alanlar.push_back(mstch::map{{"ad", std::string(a.anahtar)},
                                     {"etiket", std::string(a.etiket)},
                                     {"deger", s(ayarOku(r.db, a.anahtar))},
                                     {"enCok", std::to_string(a.enCok)},
                                     {"cok", a.enCok > 254},
                                     {"tur", std::string(a.adres ? "email" : "text")}});
    for (const Anahtar &a : kAnahtarlar)
        anahtarlar.push_back(mstch::map{
            {"ad", std::string(a.anahtar)}, {"etiket", std::string(a.etiket)}, {"acik", ayarAcik(r.db, a.anahtar)}});
    // The template receives three parts: text fields, switches and exchange state.
    mstch::map v{{"alanlar", alanlar}, {"anahtarlar", anahtarlar}, {"aktarim", aktarimDurumu(r.db)}};
    sayfaGoster(r, res, "ayarlar.mustache", "Ayarlar", v);
}

void ayarlarKaydet(Istek &r, HttpResponse &res)
{
    yoneticiGerekli(r);
    // The return path is set first, before any check can throw.
    r.donus = "/ayarlar";
    QStringList degisen;
    // The reads, the writes and the log row share this transaction, and commit is reached only
    // when every field has passed its checks.
    Transaction tx(r.db);
    for (const Alan &a : kAlanlar) {
        // Values are trimmed before the length check. For example, a 201-character firma fails
        // against 200, but the same text with trailing spaces is measured without them.
        const QString deger = r.alan(a.anahtar).trimmed();
        if (deger.size() > a.enCok)
            throw SayfaHatasi(
                QStringLiteral("%1 en fazla %2 karakter olabilir.").arg(QString::fromUtf8(a.etiket)).arg(a.enCok));
        // An empty address is accepted, and any other value must pass isMailAddress.
        if (a.adres && !deger.isEmpty() && !isMailAddress(deger))
            throw SayfaHatasi(QStringLiteral("Geçerli bir posta adresi yazın: %1").arg(deger));
        // Only changed values are written and logged, so posting the same form twice records
        // nothing the second time.
        if (deger != ayarOku(r.db, a.anahtar)) {
            ayarYaz(r.db, a.anahtar, deger);
            degisen << QStringLiteral("%1 = \"%2\"").arg(QLatin1String(a.anahtar), deger);
        }
    }
    for (const Anahtar &a : kAnahtarlar) {
        // A switch is on only when the posted value is exactly "1". An unchecked box that is not
        // sent, or any other value, turns it off.
        const bool acik = r.alan(a.anahtar) == u"1";
        if (acik != ayarAcik(r.db, a.anahtar)) {
            ayarYaz(r.db, a.anahtar, acik ? QStringLiteral("1") : QStringLiteral("0"));
            degisen << QStringLiteral("%1 = %2").arg(QLatin1String(a.anahtar),
                                                     acik ? QStringLiteral("açık") : QStringLiteral("kapalı"));
        }
    }
    // No log row is written when nothing changed. Otherwise all changes go into one row, joined
    // with "; ".
    if (!degisen.isEmpty())
        kayitYaz(r.db, r.kim, QStringLiteral("Ayarlar"), degisen.join(QStringLiteral("; ")));
    tx.commit();
    r.ileti = degisen.isEmpty() ? QStringLiteral("Değişiklik yok.") : QStringLiteral("Ayarlar kaydedildi.");
    yonlendir(res, r.donus);
}

}  // namespace orvel::server::office
