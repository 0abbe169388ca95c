/*
 * Imports CSV files of five kinds into the store and records counts, changes and warnings in an
 * ImportReport. importBooks picks the handler by kind. Each handler builds an Okuyucu, which
 * checks the header against the columns its kind accepts, then reads every record and looks up the
 * stored row. It writes only when a value differs under ayni, and columns the file leaves out keep
 * their stored values. Invoice and collection lines are grouped per movement through BelgeBulucu
 * and replace that movement's lines as a whole, and a DbError from any statement comes out as an
 * ImportError.
 */
#include "server/exchange/book_import.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

#include "rules/turkish_folding.h"
#include "server/methods/line_tables.h"
#include "server/methods/server_rules.h"

namespace orvel::server {
namespace {

// How a cell is read: text (trimmed), a number (empty: 0; below 0 an error),
// a number that may be below 0, a whole number (empty: 0) or a date
// ("yyyy-MM-dd"; empty stays empty).
enum class Tur { Metin, Sayi, IsaretliSayi, Tam, Tarih };

struct Kolon {
    const char *ad;
    Tur tur;
    bool zorunlu = false;  // the header must name it
};

// The file's columns by name, checked against what its kind accepts.
class Okuyucu {
public:
    Okuyucu(const CsvDosyasi &d, const QString &cins, std::initializer_list<Kolon> kolonlar)
    {
        std::vector<int> sayiSutunlari;
        for (int i = 0; i < d.baslik.size(); ++i) {
            const QString &ad = d.baslik[i];
            const Kolon *k = nullptr;
            for (const Kolon &aday : kolonlar)
                if (ad == QLatin1String(aday.ad))
                    k = &aday;
            if (!k)
                satirHatasi(1, ad, QStringLiteral("not a column of %1").arg(cins));
            if (sira_.contains(ad))
                satirHatasi(1, ad, QStringLiteral("the column appears twice"));
            sira_.insert(ad, {i, k->tur});
            if (k->tur == Tur::Sayi || k->tur == Tur::IsaretliSayi)
                sayiSutunlari.push_back(i);
        }
        sayilar_.emplace(d, sayiSutunlari);
        for (const Kolon &k : kolonlar)
            if (k.zorunlu && !var(k.ad))
                satirHatasi(1, QLatin1String(k.ad), QStringLiteral("the column is missing"));
    }

    bool var(const char *ad) const { return sira_.contains(QLatin1String(ad)); }

    // The cell of column `ad` (which the file must have), typed.
    QVariant deger(const CsvKayit &r, const char *ad) const
    {
        // sira_ gives each header name its index in the record and how to read it; a name the file
        // lacks would yield a default pair, hence the precondition.
        const auto [i, tur] = sira_.value(QLatin1String(ad));
        const QString s = r.alanlar[i].trimmed();
        const QString alan = QLatin1String(ad);
        switch (tur) {
        // A null cell becomes an empty, non-null text.
        case Tur::Metin: return s.isNull() ? QStringLiteral("") : s;
        case Tur::Sayi:
        case Tur::IsaretliSayi: return sayilar_->oku(r.satir, alan, s, tur == Tur::IsaretliSayi);
        case Tur::Tam: {
            // An empty cell reads as 0, like an empty number.
            const auto n = s.isEmpty() ? std::optional<int>(0) : csvTam(s);
            if (!n)
                satirHatasi(r.satir, alan, QStringLiteral("'%1' is not a whole number").arg(s));
            return *n;
        }
        case Tur::Tarih: {
            // Unlike numbers, an empty date stays an empty text.
            if (s.isEmpty())
                return QStringLiteral("");
            const auto t = csvTarih(s);
            if (!t)
                satirHatasi(r.satir, alan, QStringLiteral("'%1' is not a date (2026-12-01 or 01.12.2026)").arg(s));
            return *t;
        }
        }
        return {};
    }
    QString metin(const CsvKayit &r, const char *ad) const { return deger(r, ad).toString(); }
    double sayi(const CsvKayit &r, const char *ad) const { return deger(r, ad).toDouble(); }
    int tam(const CsvKayit &r, const char *ad) const { return deger(r, ad).toInt(); }
    // A text the line must fill.
    QString dolu(const CsvKayit &r, const char *ad) const
    {
        // A column the file lacks counts as empty, so a required text fails in the same way
        // whether its column or its cell is missing.
        const QString s = var(ad) ? metin(r, ad) : QString();
        if (s.isEmpty())
            satirHatasi(r.satir, QLatin1String(ad), QStringLiteral("it is empty"));
        return s;
    }
    int pozitif(const CsvKayit &r, const char *ad) const
    {
        const int n = tam(r, ad);
        // Empty cells read as 0 and 0 fails, so an empty idno or stokhar_no is rejected here.
        if (n <= 0)
            satirHatasi(r.satir, QLatin1String(ad), QStringLiteral("a positive number is needed"));
        return n;
    }

private:
    QHash<QString, std::pair<int, Tur>> sira_;
    // Held in an optional because it can only be built in the constructor body, once the number
    // columns are known.
    std::optional<CsvSayilar> sayilar_;
};

// A stored value against a value of the file: numbers within a rounding,
// texts exactly, NULL only as NULL.
bool ayni(const QVariant &kayitli, const QVariant &yeni)
{
    // Two NULLs are the same, and a NULL never equals a value.
    if (kayitli.isNull() || yeni.isNull())
        return kayitli.isNull() == yeni.isNull();
    const int tur = yeni.typeId();
    // The file's value decides the comparison. When it is numeric, the stored value is converted,
    // so a stored 12.5 and a read 12.5000000001 count as the same; otherwise both sides are
    // compared as text.
    if (tur == QMetaType::Double || tur == QMetaType::Int || tur == QMetaType::LongLong)
        return std::abs(kayitli.toDouble() - yeni.toDouble()) < 1e-9;
    return kayitli.toString() == yeni.toString();
}

QString sayiYazi(double d)
{
    // Two decimals for messages: 3 gives "3.00".
    return QString::number(d, 'f', 2);
}

const QVariant kBos = QVariant(QMetaType(QMetaType::Int));  // NULL

// Through the back office's rule: a line that would move a state back, or that
// the file's time puts before the order's last change, is skipped with a warning.
void siparisDurumlari(Db &db, const CsvDosyasi &d, const ImportSource &kaynak, ImportReport &rapor)
{
    // Only idno is required. A file without durum or saticinotu keeps the stored value for it.
    const Okuyucu o(d, QStringLiteral("order-states"),
                    {{"idno", Tur::Tam, true}, {"durum", Tur::Tam}, {"saticinotu", Tur::Metin}});
    for (const CsvKayit &r : d.kayitlar) {
        const int idno = o.pozitif(r, "idno");
        QSqlQuery &q = db.run("SELECT durum, saticinotu FROM siparis WHERE idno = ?", {idno});
        if (!q.next())
            satirHatasi(r.satir, QStringLiteral("idno"), QStringLiteral("no order %1").arg(idno));
        const int durum = o.var("durum") ? o.tam(r, "durum") : q.value(0).toInt();
        const QString not_ = o.var("saticinotu") ? o.metin(r, "saticinotu") : q.value(1).toString();
        QStringList degisen;
        // The differences are taken before q.finish(), because the stored values are read from q
        // itself. The list only names fields for the report; the outcome comes from
        // siparisDurumuDegistir.
        if (durum != q.value(0).toInt())
            degisen << QStringLiteral("DURUM");
        if (not_ != q.value(1).toString())
            degisen << QStringLiteral("SATICINOTU");
        q.finish();
        // States outside Alindi..SevkEdildi are refused before siparisDurumuDegistir is asked.
        if (durum < Alindi || durum > SevkEdildi)
            satirHatasi(r.satir, QStringLiteral("durum"), QStringLiteral("%1 is not an order state (1-6)").arg(durum));
        DurumKarari k;
        try {
            // The file's source name and write time go along with the change. An RpcError raised
            // here becomes an error of this line.
            k = siparisDurumuDegistir(db, idno, durum, not_, {kaynak.name, kaynak.written});
        } catch (const RpcError &e) {
            satirHatasi(r.satir, QStringLiteral("durum"), QString::fromUtf8(e.what()));
        }
        switch (k.sonuc) {
        case DurumKarari::Ayni: ++rapor.unchanged; break;
        case DurumKarari::Degisti:
            ++rapor.changed;
            rapor.changes << QStringLiteral("changed %1: %2").arg(idno).arg(degisen.join(QStringLiteral(", ")));
            break;
        case DurumKarari::Geri:
            ++rapor.skipped;
            rapor.warnings << QStringLiteral("line %1: order %2 is %3; %4 would move it back, line skipped")
                                  .arg(r.satir)
                                  .arg(idno)
                                  .arg(siparisDurumYazi(k.eskiDurum), siparisDurumYazi(durum));
            break;
        case DurumKarari::Eski:
            ++rapor.skipped;
            // Only the first 19 characters of the last change's time are shown.
            rapor.warnings << QStringLiteral("line %1: order %2 was changed by %3 at %4, after this file was "
                                             "written; line skipped")
                                  .arg(r.satir)
                                  .arg(idno)
                                  .arg(k.sonKaynak, k.sonTarih.left(19));
            break;
        }
    }
}

void teslimler(Db &db, const CsvDosyasi &d, ImportReport &rapor)
{
    // Only stokhar_no is required. A quantity column the file leaves out keeps the stored value.
    const Okuyucu o(d, QStringLiteral("deliveries"),
                    {{"stokhar_no", Tur::Tam, true}, {"teslimedilen", Tur::Sayi}, {"iptal", Tur::Sayi}});
    for (const CsvKayit &r : d.kayitlar) {
        const int no = o.pozitif(r, "stokhar_no");
        QSqlQuery &q = db.run("SELECT miktar, teslimedilen, iptal FROM siparis_satir WHERE stokhar_no = ?", {no});
        if (!q.next())
            satirHatasi(r.satir, QStringLiteral("stokhar_no"), QStringLiteral("no order line %1").arg(no));
        const double miktar = q.value(0).toDouble(), eskiTeslim = q.value(1).toDouble(),
                     eskiIptal = q.value(2).toDouble();
        q.finish();
        const double teslim = o.var("teslimedilen") ? o.sayi(r, "teslimedilen") : eskiTeslim;
        const double iptal = o.var("iptal") ? o.sayi(r, "iptal") : eskiIptal;
        const struct {
            const char *ad;
            double deger;
        } miktarlar[] = {{"teslimedilen", teslim}, {"iptal", iptal}};
        for (const auto &m : miktarlar) {
            // Each quantity alone, and both together, must stay within the ordered amount, with
            // 1e-9 of slack. For example, ordered 10 with delivered 6 and cancelled 5 passes each
            // single check but fails the combined one on iptal.
            if (m.deger > miktar + 1e-9)
                satirHatasi(r.satir, QLatin1String(m.ad),
                            QStringLiteral("%1 is more than the ordered %2").arg(sayiYazi(m.deger), sayiYazi(miktar)));
        }
        if (teslim + iptal > miktar + 1e-9)
            satirHatasi(r.satir, QStringLiteral("iptal"),
                        QStringLiteral("delivered %1 and cancelled %2 are more than the ordered %3")
                            .arg(sayiYazi(teslim), sayiYazi(iptal), sayiYazi(miktar)));
        QStringList degisen;
        // Differences under 1e-9 count as none, so importing the same file again leaves the line
        // untouched and counted as unchanged.
        if (std::abs(teslim - eskiTeslim) > 1e-9)
            degisen << QStringLiteral("TESLIMEDILEN");
        if (std::abs(iptal - eskiIptal) > 1e-9)
            degisen << QStringLiteral("IPTAL");
        if (degisen.isEmpty()) {
            ++rapor.unchanged;
            continue;
        }
        db.run("UPDATE siparis_satir SET teslimedilen = ?, iptal = ? WHERE stokhar_no = ?", {teslim, iptal, no});
        ++rapor.changed;
        rapor.changes << QStringLiteral("changed %1: %2").arg(no).arg(degisen.join(QStringLiteral(", ")));
    }
}

struct Cari {
    int carino, saticino;
};

// Maps each customer code to its number and salesperson, with a NULL salesperson read as 0.
QHash<QString, Cari> cariler(Db &db)
{
    QHash<QString, Cari> v;
    QSqlQuery &q = db.run("SELECT carikod, carino, COALESCE(saticino, 0) FROM cari");
    while (q.next())
        v.insert(q.value(0).toString(), {q.value(1).toInt(), q.value(2).toInt()});
    q.finish();
    return v;
}

// The movement kinds, as stored and shown: the client opens an invoice for a
// kind containing "Fatura" and a collection for "Tahsilat" and "Tediye".
const char *const kHareketTurleri[] = {"Satış Faturası", "İade Faturası", "Tahsilat", "Tediye", "Devir", "Virman"};

// The kind a file names in any case, with or without Turkish letters, in its stored spelling.
QString hareketTuru(const CsvKayit &r, const QString &yazilan)
{
    // The folded spellings are compared and the stored spelling is returned. The list in the error
    // holds all six kinds only because an unmatched search runs through the whole loop.
    const QString aranan = rules::AramaMetni(yazilan);
    QStringList turler;
    for (const char *t : kHareketTurleri) {
        turler << QString::fromUtf8(t);
        if (rules::AramaMetni(turler.last()) == aranan)
            return turler.last();
    }
    satirHatasi(r.satir, QStringLiteral("turadi"),
                QStringLiteral("'%1' is not a movement kind (%2)").arg(yazilan, turler.join(u", ")));
}

// KUR is TL (empty: TL) or a currency's three-letter code; a currency needs its
// rate (TL per unit) in KURTL on the same line, TL has the rate 1.
void kurDenetle(const Okuyucu &o, const CsvKayit &r, QVariant &kur, QVariant &kurtl)
{
    // The currency is checked and stored in its folded form.
    const QString k = rules::AramaMetni(kur.toString());
    if (k.isEmpty() || k == u"TL") {
        // For TL a given rate may only be 0 or 1; either way the rate 1.0 is stored.
        if (o.var("kurtl") && kurtl.toDouble() != 0 && kurtl.toDouble() != 1)
            satirHatasi(r.satir, QStringLiteral("kurtl"), QStringLiteral("TL has the rate 1"));
        kur = QStringLiteral("TL");
        kurtl = 1.0;
        return;
    }
    const bool kod = k.size() == 3 && std::all_of(k.begin(), k.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
    if (!kod)
        satirHatasi(r.satir, QStringLiteral("kur"),
                    QStringLiteral("'%1' is neither TL nor a currency code (EUR, USD)").arg(kur.toString()));
    // A rate is demanded only when the file has kur or kurtl. A line naming a currency without a
    // positive KURTL fails, while a file with neither column keeps the stored currency and rate
    // unchecked.
    if ((o.var("kur") || o.var("kurtl")) && !(o.var("kurtl") && kurtl.toDouble() > 0))
        satirHatasi(r.satir, QStringLiteral("kurtl"), QStringLiteral("%1 needs its rate").arg(k));
    kur = k;
}

// Movements by (CARIKOD, EVRAK, TURADI): a month's file imported twice changes nothing.
// The lookups repeat the key index's condition (evrak <> '') so that the store uses it.
void hareketler(Db &db, const CsvDosyasi &d, ImportReport &rapor)
{
    const Okuyucu o(d, QStringLiteral("movements"),
                    {{"evrak", Tur::Metin, true},
                     {"carikod", Tur::Metin, true},
                     {"turadi", Tur::Metin, true},
                     {"tarih", Tur::Tarih},
                     {"borc", Tur::Sayi},
                     {"alacak", Tur::Sayi},
                     {"kur", Tur::Metin},
                     {"kurtl", Tur::Sayi},
                     {"aciklama", Tur::Metin},
                     {"vade", Tur::Tam},
                     {"saticino", Tur::Tam}});
    // Customers and salespeople are loaded once per file, before any line is read.
    const QHash<QString, Cari> cari = cariler(db);
    QSet<int> saticilar;
    for (QSqlQuery &q = db.run("SELECT saticino FROM satici"); q.next();)
        saticilar.insert(q.value(0).toInt());
    // The columns besides the key, in the order of the statements below.
    const char *const kolonlar[] = {"tarih", "borc", "alacak", "kur", "aciklama", "vade", "saticino", "kurtl"};
    constexpr int kKolonSayisi = std::size(kolonlar);
    for (const CsvKayit &r : d.kayitlar) {
        const QString evrak = o.dolu(r, "evrak"), carikod = o.dolu(r, "carikod");
        const QString turadi = hareketTuru(r, o.dolu(r, "turadi"));
        // The movement's key uses the customer's number, not its code.
        const auto c = cari.constFind(carikod);
        if (c == cari.cend())
            eksikKayit(r.satir, QStringLiteral("carikod"), QStringLiteral("no customer %1").arg(carikod));
        QSqlQuery &q = db.run(
            "SELECT idno, tarih, borc, alacak, kur, aciklama, vade, saticino, kurtl FROM cari_hareket "
            "WHERE evrak = ? AND evrak <> '' AND carino = ? AND turadi = ?",
            {evrak, c->carino, turadi});
        const bool yeni = !q.next();
        const qint64 idno = yeni ? 0 : q.value(0).toLongLong();
        QVariantList kayitli, degerler;
        // A new movement starts from no date, zero amounts, TL at rate 1, an empty description,
        // vade 0 and the customer's own salesperson (NULL if none). These defaults line up with
        // kolonlar.
        if (yeni)
            kayitli = {QString(),
                       0.0,
                       0.0,
                       QStringLiteral("TL"),
                       QStringLiteral(""),
                       0,
                       c->saticino ? QVariant(c->saticino) : kBos,
                       1.0};
        else
            for (int i = 1; i <= kKolonSayisi; ++i)
                kayitli << q.value(i);
        q.finish();
        for (int i = 0; i < kKolonSayisi; ++i) {
            // Index 6 is saticino. A 0 from the file stores NULL, and any other number must be a
            // known salesperson; a kept stored value is not checked.
            QVariant v = o.var(kolonlar[i]) ? o.deger(r, kolonlar[i]) : kayitli[i];
            if (i == 6 && o.var("saticino")) {
                if (v.toInt() == 0)
                    v = kBos;
                else if (!saticilar.contains(v.toInt()))
                    eksikKayit(r.satir, QStringLiteral("saticino"),
                                QStringLiteral("no salesperson %1").arg(v.toInt()));
            }
            degerler << v;
        }
        // Indices 3 and 7 are kur and kurtl. The check runs on the final values, whether read from
        // the file or kept.
        kurDenetle(o, r, degerler[3], degerler[7]);
        QStringList degisen;
        // Changes are found after the currency check, so the folded currency and the rate it sets
        // are what get compared.
        for (int i = 0; i < kKolonSayisi; ++i)
            if (!ayni(kayitli[i], degerler[i]))
                degisen << QString::fromLatin1(kolonlar[i]).toUpper();
        // Checked on the final value: a new movement fails when the file gives no date, an
        // existing one only when the file's date cell is empty.
        if (degerler[0].toString().isEmpty())
            satirHatasi(r.satir, QStringLiteral("tarih"), QStringLiteral("a movement needs its date"));
        if (yeni) {
            // The key columns come first, then the eight values in the order of kolonlar.
            db.run(
                "INSERT INTO cari_hareket (evrak, carino, turadi, tarih, borc, alacak, kur, aciklama, vade, saticino, "
                "kurtl) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                QVariantList{evrak, c->carino, turadi} + degerler);
            ++rapor.added;
            rapor.changes << QStringLiteral("new %1 %2 %3").arg(carikod, evrak, turadi);
        } else if (degisen.isEmpty()) {
            ++rapor.unchanged;
        } else {
            // idno binds the last placeholder, after the eight values.
            db.run("UPDATE cari_hareket SET tarih = ?, borc = ?, alacak = ?, kur = ?, aciklama = ?, vade = ?, "
                   "saticino = ?, kurtl = ? WHERE idno = ?",
                   degerler + QVariantList{idno});
            ++rapor.changed;
            rapor.changes << QStringLiteral("changed %1 %2 %3: %4").arg(carikod, evrak, turadi, degisen.join(u", "));
        }
    }
}

// The lines of one document as the file gives them.
struct Belge {
    qint64 idno;
    QString evrak;
    double tutar;  // the movement's debit, else its credit
    std::vector<QVariantList> satirlar;
};

// Documents whose lines a file replaces: invoices or collections. The
// statements are literals, as the store caches statements by their text's address.
struct BelgeCinsi {
    const char *oku, *sil, *ekle;  // the lines' values in the order of a line read from the file
    int kolonSayisi;
    bool fatura;
};

const BelgeCinsi kFaturaSatirlari{
    "SELECT stokno, miktar, birimfiyat, ind1, ind2, kdv, masraf, irsaliyeno, irsaliyetarihi, siparisidno, aciklama "
    "FROM fatura_satir WHERE idno = ? ORDER BY sirano",
    "DELETE FROM fatura_satir WHERE idno = ?",
    "INSERT INTO fatura_satir (idno, stokno, miktar, birimfiyat, ind1, ind2, kdv, masraf, irsaliyeno, irsaliyetarihi, "
    "siparisidno, aciklama) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
    11, true};
const BelgeCinsi kTahsilatSatirlari{
    "SELECT tarih, turu, cins, vade, tutar, aciklama, evrakno, ref, saat FROM tahsilat_satir WHERE idno = ? "
    "ORDER BY sirano",
    "DELETE FROM tahsilat_satir WHERE idno = ?",
    "INSERT INTO tahsilat_satir (idno, tarih, turu, cins, vade, tutar, aciklama, evrakno, ref, saat) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
    9, false};

// The movement a document line names by EVRAK, narrowed by CARIKOD and TURADI
// when the file has them.
class BelgeBulucu {
public:
    BelgeBulucu(Db &db, const Okuyucu &o) : db_(db), o_(o) {}

    // Lines of one document repeat the same key, so each key reaches the store once and is then
    // served from bulunan_.
    std::pair<qint64, double> bul(const CsvKayit &r)
    {
        const QString evrak = o_.dolu(r, "evrak");
        const QString carikod = o_.var("carikod") ? o_.metin(r, "carikod") : QString();
        const QString turadi = o_.var("turadi") && !o_.metin(r, "turadi").isEmpty()
                                   ? hareketTuru(r, o_.metin(r, "turadi"))
                                   : QString();
        // A unit separator joins the parts, so evrak "AB" with carikod "C" and evrak "A" with
        // carikod "BC" get different keys.
        const QString anahtar = evrak + u'\x1f' + carikod + u'\x1f' + turadi;
        if (const auto it = bulunan_.constFind(anahtar); it != bulunan_.cend())
            return *it;
        // An empty carikod or turadi turns its filter off through the ? = '' tests.
        QSqlQuery &q = db_.run(
            "SELECT h.idno, h.borc, h.alacak FROM cari_hareket h JOIN cari c ON c.carino = h.carino "
            "WHERE h.evrak = ? AND h.evrak <> '' AND (? = '' OR c.carikod = ?) AND (? = '' OR h.turadi = ?)",
            {evrak, carikod, carikod, turadi, turadi});
        int adet = 0;
        std::pair<qint64, double> v;
        while (q.next()) {
            ++adet;
            // The amount is the debit, or the credit when the debit is 0. After the loop v holds
            // the last row, which is used only when exactly one row matched.
            v = {q.value(0).toLongLong(), q.value(1).toDouble() != 0 ? q.value(1).toDouble() : q.value(2).toDouble()};
        }
        q.finish();
        if (adet == 0)
            eksikKayit(r.satir, QStringLiteral("evrak"),
                        QStringLiteral("no movement %1 (import its movements first)").arg(evrak));
        // Several matches are refused rather than guessed.
        if (adet > 1)
            satirHatasi(r.satir, QStringLiteral("evrak"),
                        QStringLiteral("%1 names %2 movements; add CARIKOD and TURADI").arg(evrak).arg(adet));
        bulunan_.insert(anahtar, v);
        return v;
    }

private:
    Db &db_;
    const Okuyucu &o_;
    QHash<QString, std::pair<qint64, double>> bulunan_;
};

// An invoice line's values in the order of kFaturaSatirlari.
class FaturaSatiri {
public:
    explicit FaturaSatiri(Db &db)
    {
        // QHash::insert replaces an existing key. With the rows in descending stokno, a barcode
        // shared by several items ends up with the lowest number.
        QSqlQuery &q = db.run("SELECT barkod, stokno, kdv FROM stok ORDER BY stokno DESC");
        while (q.next())
            stoklar_.insert(q.value(0).toString(), {q.value(1).toInt(), q.value(2).toDouble()});
        q.finish();
    }
    QVariantList operator()(const Okuyucu &o, const CsvKayit &r) const
    {
        const QString barkod = o.dolu(r, "barkod");
        const auto s = stoklar_.constFind(barkod);
        if (s == stoklar_.cend())
            eksikKayit(r.satir, QStringLiteral("barkod"), QStringLiteral("no item %1").arg(barkod));
        auto sayi = [&](const char *ad) { return o.var(ad) ? o.sayi(r, ad) : 0.0; };
        auto metin = [&](const char *ad) { return o.var(ad) ? o.metin(r, ad) : QStringLiteral(""); };
        // An empty delivery-note date is stored as a NULL text and an order number of 0 or less as
        // NULL; missing numbers read as 0 and missing texts as empty.
        const QString irsaliyeTarihi = metin("irsaliyetarihi");
        const int siparis = o.var("siparisidno") ? o.tam(r, "siparisidno") : 0;
        return {s->first,
                sayi("miktar"),
                sayi("birimfiyat"),
                sayi("ind1"),
                sayi("ind2"),
                o.var("kdv") ? o.sayi(r, "kdv") : s->second,  // the item's own rate unless given
                sayi("masraf"),
                metin("irsaliyeno"),
                irsaliyeTarihi.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(irsaliyeTarihi),
                siparis > 0 ? QVariant(siparis) : kBos,
                metin("aciklama")};
    }

private:
    QHash<QString, std::pair<int, double>> stoklar_;  // by code: number and VAT rate
};

QVariantList tahsilatSatiri(const Okuyucu &o, const CsvKayit &r)
{
    auto metin = [&](const char *ad) { return o.var(ad) ? o.metin(r, ad) : QStringLiteral(""); };
    const QString tarih = metin("tarih");
    // A collection line needs its date, even though a date cell that is empty reads as an empty
    // text.
    if (tarih.isEmpty())
        satirHatasi(r.satir, QStringLiteral("tarih"), QStringLiteral("it is empty"));
    const QString vade = metin("vade");
    // An empty due date falls back to the line's date. tutar is a required column and may be below
    // 0.
    return {tarih,
            metin("turu"),
            metin("cins"),
            vade.isEmpty() ? tarih : vade,
            o.sayi(r, "tutar"),
            metin("aciklama"),
            metin("evrakno"),
            metin("ref"),
            metin("saat")};
}

// Replaces the lines of every document the file names by the file's lines.
template <typename SatirOku>
void belgeSatirlari(Db &db, const BelgeCinsi &cins, const Okuyucu &o, const CsvDosyasi &d, SatirOku satirOku,
                    ImportReport &rapor)
{
    BelgeBulucu bulucu(db, o);
    std::vector<Belge> belgeler;
    QHash<qint64, std::size_t> sira;
    // Every line is read and its movement found before anything is written. Lines are grouped per
    // movement, in the order each movement first appears.
    for (const CsvKayit &r : d.kayitlar) {
        QVariantList satir = satirOku(o, r);
        const auto [idno, tutar] = bulucu.bul(r);
        if (!sira.contains(idno)) {
            sira.insert(idno, belgeler.size());
            // The document's evrak is taken from its first line.
            belgeler.push_back({idno, o.metin(r, "evrak"), tutar, {}});
        }
        belgeler[sira.value(idno)].satirlar.push_back(std::move(satir));
    }
    for (const Belge &b : belgeler) {
        std::vector<QVariantList> kayitli;
        // Stored lines come back ordered by sirano and are compared position by position, so the
        // same lines in another order count as a change.
        QSqlQuery &eski = db.run(cins.oku, {b.idno});
        while (eski.next()) {
            QVariantList v;
            for (int i = 0; i < cins.kolonSayisi; ++i)
                v << eski.value(i);
            kayitli.push_back(v);
        }
        eski.finish();
        bool degisti = kayitli.size() != b.satirlar.size();
        for (std::size_t i = 0; !degisti && i < kayitli.size(); ++i)
            for (int j = 0; !degisti && j < cins.kolonSayisi; ++j)
                degisti = !ayni(kayitli[i][j], b.satirlar[i][j]);
        if (!degisti) {
            ++rapor.unchanged;
        } else {
            // A change replaces all of the document's lines: the old ones are deleted and the
            // file's lines are inserted in file order.
            db.run(cins.sil, {b.idno});
            for (const QVariantList &satir : b.satirlar)
                db.run(cins.ekle, QVariantList{b.idno} + satir);
            // A document with no stored lines counts as added, otherwise as changed.
            if (kayitli.empty())
                ++rapor.added;
            else
                ++rapor.changed;
            rapor.changes << QStringLiteral("%1 %2: %3 lines")
                                 .arg(kayitli.empty() ? QStringLiteral("new") : QStringLiteral("changed"), b.evrak)
                                 .arg(b.satirlar.size());
        }
        if (cins.fatura) {
            // The total is read after any writes and is checked for unchanged documents too. A
            // difference of 0.005 or more warns: lines of 118.00 against a movement of 118.004
            // pass, against 118.01 they warn.
            const double toplam = faturaAlti(db, b.idno).kdvDahil();
            if (std::abs(toplam - b.tutar) >= 0.005)
                rapor.warnings << QStringLiteral("invoice %1: its lines come to %2, its movement to %3")
                                      .arg(b.evrak, sayiYazi(toplam), sayiYazi(b.tutar));
        }
    }
}

}  // namespace

QStringList bookKinds()
{
    // The kinds importBooks handles. Any other kind matches no branch there and imports nothing.
    return {QStringLiteral("order-states"), QStringLiteral("deliveries"), QStringLiteral("movements"),
            QStringLiteral("invoice-lines"), QStringLiteral("collection-lines")};
}

void importBooks(Db &db, const QString &kind, const CsvDosyasi &dosya, const ImportSource &kaynak,
                 ImportReport &rapor)
{
    try {
        if (kind == QLatin1String("order-states")) {
            siparisDurumlari(db, dosya, kaynak, rapor);
        } else if (kind == QLatin1String("deliveries")) {
            teslimler(db, dosya, rapor);
        } else if (kind == QLatin1String("movements")) {
            hareketler(db, dosya, rapor);
        } else if (kind == QLatin1String("invoice-lines")) {
            // evrak, barkod, miktar and birimfiyat are required, and only masraf may be below 0.
            const Okuyucu o(dosya, kind,
                            {{"evrak", Tur::Metin, true},
                             {"carikod", Tur::Metin},
                             {"turadi", Tur::Metin},
                             {"barkod", Tur::Metin, true},
                             {"miktar", Tur::Sayi, true},
                             {"birimfiyat", Tur::Sayi, true},
                             {"ind1", Tur::Sayi},
                             {"ind2", Tur::Sayi},
                             {"kdv", Tur::Sayi},
                             {"masraf", Tur::IsaretliSayi},
                             {"irsaliyeno", Tur::Metin},
                             {"irsaliyetarihi", Tur::Tarih},
                             {"siparisidno", Tur::Tam},
                             {"aciklama", Tur::Metin}});
            // FaturaSatiri loads the whole stock table before the first line is read.
            belgeSatirlari(db, kFaturaSatirlari, o, dosya, FaturaSatiri(db), rapor);
        } else if (kind == QLatin1String("collection-lines")) {
            const Okuyucu o(dosya, kind,
                            {{"evrak", Tur::Metin, true},
                             {"carikod", Tur::Metin},
                             {"turadi", Tur::Metin},
                             {"tarih", Tur::Tarih, true},
                             {"turu", Tur::Metin},
                             {"cins", Tur::Metin},
                             {"vade", Tur::Tarih},
                             {"tutar", Tur::IsaretliSayi, true},
                             {"aciklama", Tur::Metin},
                             {"evrakno", Tur::Metin},
                             {"ref", Tur::Metin},
                             {"saat", Tur::Metin}});
            belgeSatirlari(db, kTahsilatSatirlari, o, dosya, tahsilatSatiri, rapor);
        }
    } catch (const DbError &e) {
        throw ImportError(e.what());  // a constraint of the store; nothing of the file is kept
    }
}

}  // namespace orvel::server
