/*
 * Keeps the item search index in step with the `stok` table and builds the match text a search
 * runs with. stokAramaYenile reads one item's indexed columns, folds them into words and replaces
 * that item's row in `stok_ara`; stokAramaMetni turns search words into a prefix query for the
 * store's dialect.
 */
#include "server/store/search_index.h"

#include <QSqlQuery>

#include "rules/turkish_folding.h"

namespace orvel::server {

void stokAramaYenile(Db &db, int stokno)
{
    static const QByteArray sql = [] {  // lives as long as the statement caches that key on it
        QByteArrayList kolonlar;
        for (const char *k : kStokAramaKolonlari)
            kolonlar << k;
        return "SELECT " + kolonlar.join(", ") + " FROM stok WHERE stokno = ?";
    }();
    QSqlQuery &q = db.run(sql.constData(), {stokno});
    if (!q.next())
        throw DbError("Stok bulunamadı: " + std::to_string(stokno));
    QStringList tum;
    for (int i = 0; i < int(std::size(kStokAramaKolonlari)); ++i)
        tum << rules::AramaKelimeleri(q.value(i).toString(), i >= kStokAramaMetinSayisi);
    q.finish();
    tum.removeDuplicates();
    const QString metin = tum.join(u' ');
    // Delete then insert works whether or not the item already had an index row; on SQLite the
    // FTS5 rowid is the stock number.
    if (db.postgres()) {
        db.run("DELETE FROM stok_ara WHERE stokno = ?", {stokno});
        db.run("INSERT INTO stok_ara (stokno, metin) VALUES (?, to_tsvector('simple', ?))", {stokno, metin});
    } else {
        db.run("DELETE FROM stok_ara WHERE rowid = ?", {stokno});
        db.run("INSERT INTO stok_ara (rowid, metin) VALUES (?, ?)", {stokno, metin});
    }
}

QString cariAramaMetni(const QString &carikod, const QString &cariadi)
{
    return rules::AramaMetni(carikod + u' ' + cariadi);
}

// Tokens are letters and digits only, so they are safe inside either query language.
QString stokAramaMetni(const QStringList &words, bool postgres)
{
    QStringList parts;
    for (const QString &w : words)
        parts << (postgres ? w + QStringLiteral(":*") : u'"' + w + QStringLiteral("\" *"));
    return parts.join(postgres ? QStringLiteral(" & ") : QStringLiteral(" "));
}

}  // namespace orvel::server
