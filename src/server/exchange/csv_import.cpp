/*
 * Imports a CSV file of one kind into the store, or hands the book kinds to importBooks. importCsv
 * parses the data with csvOku and works inside one Transaction. For table kinds, an Aktarim
 * matches the header to the kind's columns and loads every stored row by its code. It also
 * prepares the insert and update statements. Each record is then inserted, or updated only when a
 * value differs, and counted in the ImportReport. A dry run executes the same statements but
 * neither commits nor advances the serial.
 */
#include "server/exchange/csv_import.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <cmath>
#include <optional>
#include <vector>

#include "server/exchange/book_import.h"
#include "server/store/search_index.h"

namespace orvel::server {
namespace {

// How a cell is read: text, a number (decimal comma or point), a whole number,
// a yes/no flag, or a salesperson's number (empty or 0: none).
enum class Tur { Metin, Sayi, Tam, Bayrak, Satici };

struct Kolon {
    const char *ad;  // the store's column; the header names it in any case
    Tur tur;
};

// One kind of file: the table it fills, the id and code columns, what else it
// may carry, what a new row needs, and what to do when an indexed column changes.
struct Cins {
    // ad is the kind name callers pass to importCsv; tablo is the table, id its row-number column
    // returned by inserts, and anahtar the column whose text identifies a row in the file.
    const char *ad;
    const char *tablo, *id, *anahtar;
    Tur anahtarTuru;
    std::vector<Kolon> kolonlar;
    std::vector<const char *> gerekli;  // empty: unknown codes are errors (nothing is added)
    // Columns whose change makes guncelle call indeksle for the row; an insert always calls
    // indeksle when it is set, and a null indeksle means no reindexing.
    std::vector<const char *> indeksli;
    void (*indeksle)(Db &db, int id);
};

// Rebuilds a customer's arama text from its code and name; the select is finished before the
// update runs through the same Db.
void cariIndeksle(Db &db, int id)
{
    QSqlQuery &q = db.run("SELECT carikod, cariadi FROM cari WHERE carino = ?", {id});
    q.next();
    const QString arama = cariAramaMetni(q.value(0).toString(), q.value(1).toString());
    q.finish();
    db.run("UPDATE cari SET arama = ? WHERE carino = ?", {arama, id});
}

// Short names for the table below; Tur::Satici is spelled out where used.
constexpr auto M = Tur::Metin, S = Tur::Sayi, T = Tur::Tam, B = Tur::Bayrak;

// Built once on first call; the customers' and salespeople's kinds differ in that salespeople use
// saticino as both id and code, so their codes are positive whole numbers and siraIlerlet advances
// their serial.
const std::vector<Cins> &cinsler()
{
    static const std::vector<Cins> v = {
        {"items",
         "stok",
         "stokno",
         "barkod",
         M,
         {{"adi", M},         {"digeradi", M}, {"finishkod", M}, {"ureticikodu", M}, {"dpkod", M}, {"pkod", M},
          {"oem1", M},        {"oem2", M},     {"oem3", M},      {"oem4", M},        {"oemno", M}, {"birim", M},
          {"marka", M},       {"model", M},    {"anagrup", M},   {"ozelkod", M},     {"kdv", S},   {"listefiyat", S},
          {"kampfiyat", S},   {"yeni", B},     {"miktar", S},    {"kritik", S},      {"yolda", S}, {"tedarik", B},
          {"ozelsiparis", B}, {"telefon", B}},
         {"adi", "listefiyat"},
         {std::begin(kStokAramaKolonlari), std::end(kStokAramaKolonlari)},
         stokAramaYenile},
        {"stock",
         "stok",
         "stokno",
         "barkod",
         M,
         {{"miktar", S}, {"kritik", S}, {"yolda", S}, {"tedarik", B}, {"ozelsiparis", B}, {"telefon", B}},
         {},
         {},
         nullptr},
        {"customers",
         "cari",
         "carino",
         "carikod",
         M,
         {{"cariadi", M},      {"saticino", Tur::Satici},
          {"yetkili", M},      {"adres1", M},
          {"adres2", M},       {"ilce", M},
          {"il", M},           {"ulke", M},
          {"tel1", M},         {"tel2", M},
          {"fax1", M},         {"fax2", M},
          {"gsm", M},          {"email", M},
          {"vergidairesi", M}, {"vergino", M},
          {"anagrup", M},      {"altgrup", M},
          {"ozelkod", M},      {"kod1", M},
          {"kod2", M},         {"kod3", M},
          {"kod4", M},         {"kod5", M},
          {"ind1", S},         {"ind2", S},
          {"ind3", S},         {"ind4", S},
          {"vade", T},         {"vadekontrolgun", T},
          {"vadekontrolay", T}},
         {"cariadi"},
         {"carikod", "cariadi"},
         cariIndeksle},
        {"salespeople",
         "satici",
         "saticino",
         "saticino",
         T,
         {{"adi", M}, {"telefon", M}, {"mail", M}},
         {"adi"},
         {},
         nullptr},
    };
    return v;
}

// Numbers within 1e-9 count as equal, so 12.5 read back as 12.4999999999 leaves a row unchanged;
// the default branch also compares null-ness, so a stored NULL salesperson and a 0 differ.
bool ayni(Tur tur, const QVariant &a, const QVariant &b)
{
    switch (tur) {
    case Tur::Metin: return a.toString() == b.toString();
    case Tur::Sayi: return std::abs(a.toDouble() - b.toDouble()) < 1e-9;
    default: return a.isNull() == b.isNull() && a.toLongLong() == b.toLongLong();
    }
}

// Forward-only prepared statement; a failed prepare throws DbError naming the first 60 characters
// of the SQL.
QSqlQuery hazirla(Db &db, const QString &sql)
{
    QSqlQuery q(db.handle());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError((sql.left(60) + QStringLiteral(": ") + q.lastError().text()).toStdString());
    return q;
}

// Binds values by position in list order, so callers must order them as the statement's
// placeholders.
void calistir(QSqlQuery &q, const QVariantList &degerler)
{
    for (int i = 0; i < degerler.size(); ++i)
        q.bindValue(i, degerler[i]);
    if (!q.exec())
        throw DbError(q.lastError().text().toStdString());
}

// One import: the file's columns, the rows already stored and the statements.
class Aktarim {
public:
    Aktarim(Db &db, const Cins &cins, const CsvDosyasi &dosya) : db_(db), cins_(cins)
    {
        bool anahtarVar = false;
        for (const QString &ham : dosya.baslik) {
            const QString ad = ham.trimmed().toLower();
            if (ad == QLatin1String(cins.anahtar)) {
                if (anahtarVar)
                    satirHatasi(1, ad, QStringLiteral("the column appears twice"));
                anahtarVar = true;
                anahtarSira_ = int(sutunlar_.size());
                sutunlar_.push_back(nullptr);
                continue;
            }
            const Kolon *k = nullptr;
            for (const Kolon &aday : cins.kolonlar)
                if (ad == QLatin1String(aday.ad))
                    k = &aday;
            if (!k)
                satirHatasi(1, ham.trimmed(), QStringLiteral("not a column of %1").arg(QLatin1String(cins.ad)));
            for (const Kolon *var : sutunlar_)
                if (var == k)
                    satirHatasi(1, ad, QStringLiteral("the column appears twice"));
            sutunlar_.push_back(k);
        }
        if (!anahtarVar)
            satirHatasi(1, QLatin1String(cins.anahtar), QStringLiteral("the code column is missing"));
        // dolu_ keeps the non-code columns in file order, which hazirlan's SELECT and statements
        // follow, so it must be filled before hazirlan runs.
        std::vector<int> sayiSutunlari;
        for (int i = 0; i < int(sutunlar_.size()); ++i) {
            if (sutunlar_[i])
                dolu_.push_back(sutunlar_[i]);
            if (sutunlar_[i] && sutunlar_[i]->tur == Tur::Sayi)
                sayiSutunlari.push_back(i);
        }
        // CsvSayilar receives the whole file and the positions of its number columns before any
        // record is applied.
        sayilar_.emplace(dosya, sayiSutunlari);
        hazirlan();
    }

    // Applies one record; its change goes to `rapor`.
    void uygula(const CsvKayit &r, ImportReport &rapor)
    {
        const CsvAlanlar &alanlar = r.alanlar;
        const QString kod = anahtar(r.satir, alanlar);
        QVariantList degerler;
        for (int i = 0; i < int(sutunlar_.size()); ++i)
            if (sutunlar_[i])
                degerler << deger(r.satir, *sutunlar_[i], alanlar[i]);
        // The lookup includes rows added earlier in this same file, so a code given twice is
        // inserted once and then updated.
        auto it = mevcut_.find(kod);
        try {
            if (it == mevcut_.end())
                ekle(r.satir, alanlar, kod, degerler, rapor);
            else
                guncelle(kod, *it, degerler, rapor);
        } catch (const DbError &e) {
            satirHatasi(r.satir, QString(), QString::fromUtf8(e.what()));
        }
    }

    // Rows added with their own numbers leave a PostgreSQL serial behind.
    void siraIlerlet()
    {
        if (db_.postgres() && QByteArray(cins_.anahtar) == cins_.id)
            db_.execute(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                       "COALESCE((SELECT MAX(%2) FROM %1), 0) + 1, false)")
                            .arg(QLatin1String(cins_.tablo), QLatin1String(cins_.id)));
    }

private:
    struct Satir {
        int id;
        QVariantList degerler;  // as `dolu_`
    };

    // Row values are read as 0 id, 1 code, then 2+i for dolu_[i]; the salesperson numbers are
    // loaded once for checking saticino cells.
    void hazirlan()
    {
        QStringList adlar;
        for (const Kolon *k : dolu_)
            adlar << QLatin1String(k->ad);
        const QString tablo = QLatin1String(cins_.tablo), id = QLatin1String(cins_.id),
                      anahtar = QLatin1String(cins_.anahtar);
        QSqlQuery q = hazirla(
            db_, QStringLiteral("SELECT %1 FROM %2").arg((QStringList{id, anahtar} + adlar).join(u", "), tablo));
        calistir(q, {});
        while (q.next()) {
            Satir s{q.value(0).toInt(), {}};
            for (int i = 0; i < int(dolu_.size()); ++i)
                s.degerler << q.value(2 + i);
            mevcut_.insert(q.value(1).toString(), s);
        }
        QSqlQuery saticilar = hazirla(db_, QStringLiteral("SELECT saticino FROM satici"));
        calistir(saticilar, {});
        while (saticilar.next())
            saticilar_.insert(saticilar.value(0).toInt());
        // One placeholder more than the file's columns for the code; with a customers file
        // carikod, cariadi, il the statement is INSERT INTO cari (carikod, cariadi, il) VALUES (?,
        // ?, ?) RETURNING carino.
        QStringList soru(adlar.size() + 1, QStringLiteral("?"));
        ekle_ = hazirla(db_, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                                 .arg(tablo, (QStringList{anahtar} + adlar).join(u", "), soru.join(u", "), id));
        // A file with only the code column has no update statement; guncelle then finds no
        // difference and never uses it. Otherwise it reads UPDATE cari SET cariadi = ?, il = ?
        // WHERE carino = ?.
        if (!adlar.isEmpty())
            guncelle_ = hazirla(db_, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                                         .arg(tablo, adlar.join(QStringLiteral(" = ?, ")), id));
    }

    // Whole-number codes must be positive and are returned as QString::number of the parsed value,
    // so the same number written differently matches one stored key.
    QString anahtar(int satir, const CsvAlanlar &alanlar) const
    {
        const QString kod = alanlar[anahtarSira_].trimmed();
        if (kod.isEmpty())
            satirHatasi(satir, QLatin1String(cins_.anahtar), QStringLiteral("the code is empty"));
        if (cins_.anahtarTuru == Tur::Tam) {
            const auto n = csvTam(kod);
            if (!n || *n <= 0)
                satirHatasi(satir, QLatin1String(cins_.anahtar),
                            QStringLiteral("'%1' is not a positive whole number").arg(kod));
            return QString::number(*n);
        }
        return kod;
    }

    // Empty whole numbers become 0; an empty or 0 salesperson becomes a typed null int; a
    // salesperson number not in saticilar_ goes to eksikKayit.
    QVariant deger(int satir, const Kolon &k, const QString &ham) const
    {
        const QString s = ham.trimmed();
        const QString alan = QLatin1String(k.ad);
        switch (k.tur) {
        case Tur::Metin: return s.isNull() ? QStringLiteral("") : s;  // a null text would be stored as NULL
        case Tur::Sayi: return sayilar_->oku(satir, alan, s);         // prices, rates, stock: none below 0
        case Tur::Tam: {
            if (s.isEmpty())
                return 0;
            const auto n = csvTam(s);
            if (!n)
                satirHatasi(satir, alan, QStringLiteral("'%1' is not a whole number").arg(s));
            return *n;
        }
        case Tur::Bayrak: {
            const auto b = csvBayrak(s);
            if (!b)
                satirHatasi(satir, alan, QStringLiteral("'%1' is not a yes/no value (1/0, E/H)").arg(s));
            return *b;
        }
        case Tur::Satici: {
            const auto n = s.isEmpty() ? std::optional<int>(0) : csvTam(s);
            if (!n)
                satirHatasi(satir, alan, QStringLiteral("'%1' is not a whole number").arg(s));
            if (*n == 0)
                return QVariant(QMetaType(QMetaType::Int));
            if (!saticilar_.contains(*n))
                eksikKayit(satir, alan, QStringLiteral("no salesperson %1").arg(*n));
            return *n;
        }
        }
        return {};
    }

    // Kinds without required columns never add rows. Each required column must be in the file with
    // a non-empty cell. The code is bound first, as an int for whole-number codes, and the
    // returned id is read before finish frees the statement.
    void ekle(int satir, const CsvAlanlar &alanlar, const QString &kod, const QVariantList &degerler,
              ImportReport &rapor)
    {
        if (cins_.gerekli.empty())
            eksikKayit(satir, QLatin1String(cins_.anahtar), QStringLiteral("no such code: %1").arg(kod));
        for (const char *g : cins_.gerekli) {
            bool var = false;
            for (int i = 0; i < int(sutunlar_.size()); ++i)
                var = var || (sutunlar_[i] && QByteArray(sutunlar_[i]->ad) == g && !alanlar[i].trimmed().isEmpty());
            if (!var)
                satirHatasi(satir, QLatin1String(g),
                            QStringLiteral("a new %1 row needs it").arg(QLatin1String(cins_.tablo)));
        }
        calistir(ekle_, QVariantList{cins_.anahtarTuru == Tur::Tam ? QVariant(kod.toInt()) : QVariant(kod)} + degerler);
        ekle_.next();
        const int id = ekle_.value(0).toInt();
        ekle_.finish();
        if (cins_.indeksle)
            cins_.indeksle(db_, id);
        // Recorded so a later line with the same code updates this row instead of inserting it
        // again.
        mevcut_.insert(kod, Satir{id, degerler});
        ++rapor.added;
        rapor.changes << QStringLiteral("new %1").arg(kod);
    }

    // Compares column by column with ayni and lists changed names uppercased, e.g. "changed C001:
    // CARIADI, IL"; the update writes every file column, not just changed ones, then reindexes
    // only when an indexed column changed.
    void guncelle(const QString &kod, Satir &s, const QVariantList &degerler, ImportReport &rapor)
    {
        QStringList degisen;
        bool indeks = false;
        for (int i = 0; i < int(dolu_.size()); ++i) {
            if (ayni(dolu_[i]->tur, s.degerler[i], degerler[i]))
                continue;
            degisen << QString::fromLatin1(dolu_[i]->ad).toUpper();
            for (const char *x : cins_.indeksli)
                indeks = indeks || QByteArray(x) == dolu_[i]->ad;
        }
        if (degisen.isEmpty()) {
            ++rapor.unchanged;
            return;
        }
        calistir(guncelle_, degerler + QVariantList{s.id});
        if (indeks && cins_.indeksle)
            cins_.indeksle(db_, s.id);
        // Keeps the cache equal to the stored row for later lines with the same code.
        s.degerler = degerler;
        ++rapor.changed;
        rapor.changes << QStringLiteral("changed %1: %2").arg(kod, degisen.join(QStringLiteral(", ")));
    }

    Db &db_;
    const Cins &cins_;
    std::vector<const Kolon *> sutunlar_;  // per file column; null for the code
    std::vector<const Kolon *> dolu_;      // the file's columns besides the code, in order
    // Position of the code column among the file's columns.
    int anahtarSira_ = 0;
    // Optional because CsvSayilar is built in the constructor body once the number columns are
    // known.
    std::optional<CsvSayilar> sayilar_;
    // Stored rows keyed by code text, as anahtar returns it.
    QHash<QString, Satir> mevcut_;
    QSet<int> saticilar_;
    QSqlQuery ekle_, guncelle_;
};

}  // namespace

// In a dry run the change lines come first; e.g. 2 added, 1 changed, 5 unchanged, none skipped
// gives "customers: 2 new, 1 changed, 5 unchanged (dry run: nothing applied)".
QString ImportReport::text(const QString &kind, bool dryRun) const
{
    QString s = dryRun ? changes.join(u'\n') + (changes.isEmpty() ? QString() : QStringLiteral("\n")) : QString();
    return s
           + QStringLiteral("%1: %2 new, %3 changed, %4 unchanged%5\n")
                 .arg(kind)
                 .arg(added)
                 .arg(changed)
                 .arg(unchanged)
                 .arg((skipped ? QStringLiteral(", %1 skipped").arg(skipped) : QString())
                      + (dryRun ? QStringLiteral(" (dry run: nothing applied)") : QString()));
}

// Table kinds first, then the book kinds.
QStringList importKinds()
{
    QStringList v;
    for (const Cins &c : cinsler())
        v << QLatin1String(c.ad);
    return v + bookKinds();
}

// An unknown kind throws before the data is parsed, listing the accepted kinds.
ImportReport importCsv(Db &db, const QString &kind, const QByteArray &data, bool dryRun, const ImportSource &source)
{
    const Cins *cins = nullptr;
    for (const Cins &c : cinsler())
        if (kind == QLatin1String(c.ad))
            cins = &c;
    if (!cins && !bookKinds().contains(kind))
        throw ImportError(QStringLiteral("unknown kind %1 (%2)").arg(kind, importKinds().join(u", ")).toStdString());
    const CsvDosyasi dosya = csvOku(data);
    ImportReport rapor;
    // Every record of a file runs in this one transaction; a dry run still executes the statements
    // but skips commit.
    Transaction tx(db);
    if (cins) {
        Aktarim a(db, *cins, dosya);
        for (const CsvKayit &r : dosya.kayitlar)
            a.uygula(r, rapor);
        if (!dryRun)
            a.siraIlerlet();
    } else {
        importBooks(db, kind, dosya, source, rapor);
    }
    if (!dryRun)
        tx.commit();
    return rapor;
}

}  // namespace orvel::server
