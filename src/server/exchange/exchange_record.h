#pragma once
// What the exchange folder did, kept in the store for the back office (table
// `aktarim`: one row per file applied, failed or waiting and per export; table
// `aktarim_klasor`: when each folder was last read), and its failed/ folder
// as the back office shows and retries it.
#include <QDateTime>
#include <QList>
#include <QString>

#include "server/store/db.h"

namespace orvel::server {

// The outcomes a row of `aktarim` records.
inline constexpr const char *kUygulandi = "uygulandi", *kBasarisiz = "basarisiz", *kBekliyor = "bekliyor",
                            *kDisari = "disari";

// Records one outcome in its own transaction; a store that refuses it costs
// the folder nothing (said on the log).
void aktarimKaydet(Db &db, const QString &dosya, const QString &tur, const char *sonuc, const QString &ayrinti);
// Records that `klasor` was read now; writes at most every `aralik` seconds.
void aktarimNabzi(Db &db, const QString &klasor, qint64 &sonYazilan, int aralik = 30);

// The folder read last and when (invalid: no folder was ever read).
struct AktarimKlasoru {
    QString klasor;
    QDateTime son;
};
AktarimKlasoru sonAktarimKlasoru(Db &db);
// A folder known but not read for five minutes: its server stopped or is stuck.
bool okunmuyor(const AktarimKlasoru &k);

// A file of failed/ and the reason its NAME.err gives.
struct BasarisizDosya {
    QString ad, neden;
    QDateTime zaman;
};
QList<BasarisizDosya> basarisizDosyalar(const QString &klasor);
// Moves failed/NAME back into in/ (and drops NAME.err) to be applied again;
// throws with the reason when it cannot (no such file, a name with a path,
// one of that name waiting in in/).
void yenidenDene(const QString &klasor, const QString &ad);

}  // namespace orvel::server
