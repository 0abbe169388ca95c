/*
 * Writes the orders a distributor's ERP takes, as CSV or JSON lines. `exportOrders` checks its
 * options, looks cheaply for any work, then in a single transaction claims the order numbers
 * (`siparisleriAyir`), reads them with their lines (`siparisleriOku`), formats them (`csvMetni` or
 * `jsonMetni`), writes the file through `writeFileWhole`, and only then sets `aktarildi`
 * (`isaretle`) and commits. The field tables name the output columns and must match their selects
 * column by column; each field's `Tur` decides how its value is written. `markExportedBefore` sets
 * the same mark without writing any file.
 */
#include "server/exchange/order_export.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "rules/text_encoding.h"
#include "server/exchange/csv_field.h"
#include "server/exchange/whole_file.h"
#include "server/methods/server_rules.h"

namespace orvel::server {
namespace {

// `Tam` is written as an integer, `Sayi` as a decimal with a comma, and `Metin` as CSV text
// through `csvMetinAlani`.
enum class Tur { Metin, Tam, Sayi };

struct Alan {
    const char *ad;
    Tur tur;
};

// An order's fields, repeated on each of its lines in CSV, by select position.
const Alan kSiparisAlanlari[] = {
    {"IDNO", Tur::Tam},       {"CARIKOD", Tur::Metin},       {"TARIH", Tur::Metin},    {"SAAT", Tur::Metin},
    {"TESLIMID", Tur::Tam},   {"TESLIMADI", Tur::Metin},     {"KARGOTURID", Tur::Tam}, {"KARGOTURADI", Tur::Metin},
    {"KARGOFIRMA", Tur::Tam}, {"KARGOFIRMAADI", Tur::Metin}, {"ACIKLAMA", Tur::Metin}, {"VEREN", Tur::Metin},
};
// The twelve columns here match the twelve entries of `kSiparisAlanlari` in order. The LEFT JOIN
// and COALESCE give an order without a cargo firm 0 and an empty name instead of dropping it.
const char *const kSiparisSql =
    "SELECT o.idno, ca.carikod, o.tarih, o.saat, o.teslimid, t.adi, o.kargoturid, kt.adi, COALESCE(o.kargofirma, 0), "
    "COALESCE(kf.adi, ''), o.aciklama, u.adi FROM siparis o JOIN cari ca ON ca.carino = o.carino "
    "JOIN teslim_cinsi t ON t.id = o.teslimid JOIN kargo_turu kt ON kt.id = o.kargoturid "
    "LEFT JOIN kargo_firma kf ON kf.sirano = o.kargofirma JOIN kullanici u ON u.sirano = o.verenid "
    "WHERE o.idno BETWEEN ? AND ? ORDER BY o.idno";

// A line's fields after the order number, by select position. STOKHAR_NO is
// what the ERP names the line by when it reports deliveries back.
const Alan kSatirAlanlari[] = {
    {"STOKHAR_NO", Tur::Tam},      {"BARKOD", Tur::Metin},  {"STOKADI", Tur::Metin}, {"MIKTAR", Tur::Sayi},
    {"BIRIMFIYAT", Tur::Sayi},     {"ILKFIYAT", Tur::Sayi}, {"KDV", Tur::Sayi},      {"IND1", Tur::Sayi},
    {"IND2", Tur::Sayi},           {"IND3", Tur::Sayi},     {"IND4", Tur::Sayi},     {"K", Tur::Tam},
    {"SATIRACIKLAMA", Tur::Metin},
};
// The first column, `idno`, groups the lines; the thirteen after it match `kSatirAlanlari` in
// order.
const char *const kSatirSql =
    "SELECT idno, stokhar_no, barkod, stokadi, miktar, birimfiyat, ilkfiyat, kdv, ind1, ind2, ind3, ind4, k, "
    "aciklama FROM siparis_satir WHERE idno BETWEEN ? AND ? ORDER BY idno, stokhar_no";

struct Siparis {
    QVariantList alanlar;
    std::vector<QVariantList> satirlar;
};

// Copies `adet` consecutive columns starting at `ilk`.
QVariantList degerler(const QSqlQuery &q, int ilk, int adet)
{
    QVariantList v;
    for (int i = 0; i < adet; ++i)
        v << q.value(ilk + i);
    return v;
}

// The lowest state an order goes out in: with the switch `onay_gerekli` on,
// an order waits in Alındı until the distributor approves it.
int enAzDurum(Db &db)
{
    // The states are compared as numbers below (`durum >= ?`), so every state from the returned
    // one up counts as ready.
    return ayarAcik(db, "onay_gerekli") ? Onaylandi : Alindi;
}

// The orders to write: the ones not yet exported, or the named ones. Runs in
// the export's transaction and locks them until it ends.
QList<qint64> siparisleriAyir(Db &db, const ExportOptions &o)
{
    QList<qint64> v;
    // On PostgreSQL, SKIP LOCKED passes over rows that a concurrent export holds, so two exports
    // never claim the same order; the SQLite query takes no row locks.
    if (o.again.isEmpty()) {
        const int enAz = enAzDurum(db);
        QSqlQuery &q = db.run(db.postgres() ? "SELECT idno FROM siparis WHERE aktarildi IS NULL AND durum >= ? "
                                              "ORDER BY idno FOR UPDATE SKIP LOCKED"
                                            : "SELECT idno FROM siparis WHERE aktarildi IS NULL AND durum >= ? "
                                              "ORDER BY idno",
                              {enAz});
        while (q.next())
            v << q.value(0).toLongLong();
        q.finish();
        return v;
    }
    // Each named order must exist, or the ExportError ends the export before anything is written.
    // Duplicates are dropped and the list is sorted: {7, 3, 7} gives [3, 7].
    for (qint64 idno : o.again) {
        QSqlQuery &q = db.run(db.postgres() ? "SELECT idno FROM siparis WHERE idno = ? FOR UPDATE"
                                            : "SELECT idno FROM siparis WHERE idno = ?",
                              {idno});
        if (!q.next())
            throw ExportError(QStringLiteral("no order %1").arg(idno).toStdString());
        q.finish();
        if (!v.contains(idno))
            v << idno;
    }
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<Siparis> siparisleriOku(Db &db, const QList<qint64> &idler)
{
    // Both queries read the whole range from the first to the last number and skip the numbers not
    // claimed. Claims 3 and 7 read 3 to 7 and drop 4 to 6. `sira` maps an order number to its
    // place in `v`.
    const QSet<qint64> secili(idler.begin(), idler.end());
    const QVariant ilk = idler.first(), son = idler.last();
    std::vector<Siparis> v;
    QHash<qint64, std::size_t> sira;
    QSqlQuery &q = db.run(kSiparisSql, {ilk, son});
    while (q.next()) {
        const qint64 idno = q.value(0).toLongLong();
        if (!secili.contains(idno))
            continue;
        sira.insert(idno, v.size());
        v.push_back({degerler(q, 0, int(std::size(kSiparisAlanlari))), {}});
    }
    q.finish();
    QSqlQuery &s = db.run(kSatirSql, {ilk, son});
    while (s.next()) {
        // Lines of orders that are not in `sira` are skipped.
        const auto it = sira.constFind(s.value(0).toLongLong());
        if (it != sira.cend())
            v[*it].satirlar.push_back(degerler(s, 1, int(std::size(kSatirAlanlari))));
    }
    s.finish();
    return v;
}

QString csvAlani(Tur tur, const QVariant &d)
{
    switch (tur) {
    case Tur::Tam: return QString::number(d.toLongLong());
    // Fifteen significant digits, with the point turned into a comma: 12.5 becomes "12,5". The 'g'
    // format can also give an exponent, as in "1e-05".
    case Tur::Sayi: return QString::number(d.toDouble(), 'g', 15).replace(u'.', u',');
    case Tur::Metin: break;
    }
    return csvMetinAlani(d.toString());
}

// One line per order line, the order's fields first; ';' and decimal commas as
// the ERP's own files have them.
QString csvMetni(const std::vector<Siparis> &siparisler)
{
    QStringList baslik;
    for (const Alan &a : kSiparisAlanlari)
        baslik << QLatin1String(a.ad);
    for (const Alan &a : kSatirAlanlari)
        baslik << QLatin1String(a.ad);
    // The header row lists the order fields, then the line fields; lines end in CRLF.
    QString metin = baslik.join(u';') + QStringLiteral("\r\n");
    for (const Siparis &s : siparisler) {
        QStringList ortak;
        for (std::size_t i = 0; i < std::size(kSiparisAlanlari); ++i)
            ortak << csvAlani(kSiparisAlanlari[i].tur, s.alanlar[int(i)]);
        // An order without lines writes no CSV line at all, while in JSON it still gets an object
        // with an empty "SATIRLAR".
        for (const QVariantList &satir : s.satirlar) {
            QStringList alanlar = ortak;
            for (std::size_t i = 0; i < std::size(kSatirAlanlari); ++i)
                alanlar << csvAlani(kSatirAlanlari[i].tur, satir[int(i)]);
            metin += alanlar.join(u';') + QStringLiteral("\r\n");
        }
    }
    return metin;
}

QJsonValue jsonAlani(Tur tur, const QVariant &d)
{
    switch (tur) {
    case Tur::Tam: return d.toLongLong();
    case Tur::Sayi: return d.toDouble();
    case Tur::Metin: break;
    }
    return d.toString();
}

// JSON lines: one object per order with its lines under "SATIRLAR".
QByteArray jsonMetni(const std::vector<Siparis> &siparisler)
{
    QByteArray v;
    for (const Siparis &s : siparisler) {
        QJsonObject o;
        for (std::size_t i = 0; i < std::size(kSiparisAlanlari); ++i)
            o.insert(QLatin1String(kSiparisAlanlari[i].ad), jsonAlani(kSiparisAlanlari[i].tur, s.alanlar[int(i)]));
        QJsonArray satirlar;
        for (const QVariantList &satir : s.satirlar) {
            QJsonObject l;
            for (std::size_t i = 0; i < std::size(kSatirAlanlari); ++i)
                l.insert(QLatin1String(kSatirAlanlari[i].ad), jsonAlani(kSatirAlanlari[i].tur, satir[int(i)]));
            satirlar.append(l);
        }
        o.insert(QStringLiteral("SATIRLAR"), satirlar);
        // A compact document followed by '\n' puts each order on its own line.
        v += QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    }
    return v;
}

void isaretle(Db &db, const QList<qint64> &idler)
{
    // Every order of one export gets the same timestamp.
    const QString zaman = simdi();
    for (qint64 idno : idler)
        db.run("UPDATE siparis SET aktarildi = ? WHERE idno = ?", {zaman, idno});
}

}  // namespace

QString ExportResult::text(const QString &file) const
{
    if (orders == 0)
        return QStringLiteral("no orders to export; no file written\n");
    return QStringLiteral("%1 orders, %2 lines written to %3\n").arg(orders).arg(lines).arg(file);
}

ExportResult exportOrders(Db &db, const ExportOptions &o)
{
    // The option checks and the refusal of an existing file come before any claim, so they leave
    // the store untouched.
    if (o.to.isEmpty())
        throw ExportError("--to FILE is required");
    if (o.json && o.windows1254)
        throw ExportError("JSON is always UTF-8");
    if (QFileInfo::exists(o.to))
        throw ExportError(QStringLiteral("%1 exists already; the ERP has not taken it yet").arg(o.to).toStdString());
    // The default result means 0 orders and no file.
    if (o.again.isEmpty()) {  // a cheap look first: the claim takes the write lock on SQLite
        QSqlQuery &q = db.run("SELECT idno FROM siparis WHERE aktarildi IS NULL AND durum >= ? LIMIT 1",
                              {enAzDurum(db)});
        const bool any = q.next();
        q.finish();
        if (!any)
            return {};
    }
    Transaction tx(db);
    const QList<qint64> idler = siparisleriAyir(db, o);
    ExportResult r;
    // Returning without a commit lets the Transaction roll back.
    if (idler.isEmpty())
        return r;  // rolls back: nothing claimed
    const std::vector<Siparis> siparisler = siparisleriOku(db, idler);
    r.orders = int(siparisler.size());
    for (const Siparis &s : siparisler)
        r.lines += int(s.satirlar.size());
    QByteArray veri;
    if (o.json)
        veri = jsonMetni(siparisler);
    else if (o.windows1254)
        veri = rules::Windows1254Yaz(csvMetni(siparisler));
    else
        veri = csvMetni(siparisler).toUtf8();
    // A throw here leaves the transaction uncommitted, so no order is marked.
    writeFileWhole(o.to, veri);
    // Tests stand in a crash between the file and the marks here.
    if (qEnvironmentVariable("ORVEL_TEST_EXPORT_CRASH") == QLatin1String("after-rename"))
        std::_Exit(86);
    // The marks come only after the file stands under its final name.
    isaretle(db, idler);
    try {
        tx.commit();
    } catch (const DbError &e) {
        throw ExportError(QStringLiteral("%1 was written but its orders could not be marked (%2); they go out again "
                                         "with the next export")
                              .arg(o.to, QString::fromUtf8(e.what()))
                              .toStdString());
    }
    return r;
}

int markExportedBefore(Db &db, const QDate &day)
{
    Transaction tx(db);
    // Matches every order without a mark dated before `day`, in any state; `tarih` is compared as
    // text with "yyyy-MM-dd".
    QSqlQuery &q = db.run("UPDATE siparis SET aktarildi = ? WHERE aktarildi IS NULL AND tarih < ?",
                          {simdi(), day.toString(QStringLiteral("yyyy-MM-dd"))});
    const int n = q.numRowsAffected();
    q.finish();
    tx.commit();
    return n;
}

}  // namespace orvel::server
