#include "server/store/schema.h"

#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "server/auth/passwords.h"

namespace orvel::server {
namespace {

// Version 1. Dates are ISO texts ("yyyy-MM-dd", with " hh:mm:ss.zzz" for
// stamps) so that ranges compare the same way in SQLite and PostgreSQL.
const char *const kV1 = R"SQL(
CREATE TABLE satici (saticino {ID}, adi TEXT NOT NULL, telefon TEXT NOT NULL DEFAULT '', mail TEXT NOT NULL DEFAULT '');
CREATE TABLE cari (carino {ID}, carikod TEXT NOT NULL UNIQUE, cariadi TEXT NOT NULL,
  saticino INTEGER REFERENCES satici(saticino), yetkili TEXT NOT NULL DEFAULT '',
  adres1 TEXT NOT NULL DEFAULT '', adres2 TEXT NOT NULL DEFAULT '', ilce TEXT NOT NULL DEFAULT '', il TEXT NOT NULL DEFAULT '',
  ulke TEXT NOT NULL DEFAULT 'TÜRKİYE', tel1 TEXT NOT NULL DEFAULT '', tel2 TEXT NOT NULL DEFAULT '', fax1 TEXT NOT NULL DEFAULT '',
  fax2 TEXT NOT NULL DEFAULT '', gsm TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '', vergidairesi TEXT NOT NULL DEFAULT '',
  vergino TEXT NOT NULL DEFAULT '', anagrup TEXT NOT NULL DEFAULT '', altgrup TEXT NOT NULL DEFAULT '', ozelkod TEXT NOT NULL DEFAULT '',
  kod1 TEXT NOT NULL DEFAULT '', kod2 TEXT NOT NULL DEFAULT '', kod3 TEXT NOT NULL DEFAULT '', kod4 TEXT NOT NULL DEFAULT '', kod5 TEXT NOT NULL DEFAULT '',
  ind1 {REAL} NOT NULL DEFAULT 0, ind2 {REAL} NOT NULL DEFAULT 0, ind3 {REAL} NOT NULL DEFAULT 0, ind4 {REAL} NOT NULL DEFAULT 0,
  vade INTEGER NOT NULL DEFAULT 30, vadekontrolgun INTEGER NOT NULL DEFAULT 0, vadekontrolay INTEGER NOT NULL DEFAULT 0,
  arama TEXT NOT NULL DEFAULT '');
CREATE TABLE kullanici (sirano {ID}, adi TEXT NOT NULL UNIQUE, sifre TEXT NOT NULL, musteritipi INTEGER NOT NULL,
  aktif INTEGER NOT NULL, carino INTEGER REFERENCES cari(carino), saticino INTEGER REFERENCES satici(saticino),
  mail TEXT NOT NULL DEFAULT '');
CREATE TABLE istasyon (bilgisayarid TEXT PRIMARY KEY, kullanici INTEGER NOT NULL REFERENCES kullanici(sirano));
CREATE TABLE resim (resimno {ID}, tur TEXT NOT NULL, veri {BLOB} NOT NULL);
CREATE TABLE stok (stokno {ID}, barkod TEXT NOT NULL, adi TEXT NOT NULL, digeradi TEXT NOT NULL DEFAULT '',
  finishkod TEXT NOT NULL DEFAULT '', ureticikodu TEXT NOT NULL DEFAULT '', dpkod TEXT NOT NULL DEFAULT '', pkod TEXT NOT NULL DEFAULT '',
  oem1 TEXT NOT NULL DEFAULT '', oem2 TEXT NOT NULL DEFAULT '', oem3 TEXT NOT NULL DEFAULT '', oem4 TEXT NOT NULL DEFAULT '',
  oemno TEXT NOT NULL DEFAULT '', birim TEXT NOT NULL DEFAULT 'ADET', marka TEXT NOT NULL DEFAULT '', model TEXT NOT NULL DEFAULT '',
  anagrup TEXT NOT NULL DEFAULT '', ozelkod TEXT NOT NULL DEFAULT '', kdv {REAL} NOT NULL DEFAULT 20,
  listefiyat {REAL} NOT NULL, kampfiyat {REAL} NOT NULL DEFAULT 0, yeni INTEGER NOT NULL DEFAULT 0,
  miktar {REAL} NOT NULL DEFAULT 0, kritik {REAL} NOT NULL DEFAULT 0, yolda {REAL} NOT NULL DEFAULT 0,
  tedarik INTEGER NOT NULL DEFAULT 0, ozelsiparis INTEGER NOT NULL DEFAULT 0, telefon INTEGER NOT NULL DEFAULT 0,
  resimno INTEGER REFERENCES resim(resimno));
CREATE INDEX stok_yeni ON stok(yeni);
CREATE INDEX stok_kamp ON stok(kampfiyat);
{STOK_ARA};
CREATE TABLE teslim_cinsi (id INTEGER PRIMARY KEY, adi TEXT NOT NULL);
CREATE TABLE kargo_turu (id INTEGER PRIMARY KEY, adi TEXT NOT NULL);
CREATE TABLE kargo_firma (sirano INTEGER PRIMARY KEY, turid INTEGER NOT NULL REFERENCES kargo_turu(id),
  adi TEXT NOT NULL, uyari TEXT NOT NULL DEFAULT '');
CREATE TABLE sepet (sirano {ID}, carino INTEGER NOT NULL REFERENCES cari(carino), stokno INTEGER NOT NULL REFERENCES stok(stokno),
  barkod TEXT NOT NULL, stokadi TEXT NOT NULL, miktar {REAL} NOT NULL, birimfiyat {REAL} NOT NULL, kdv {REAL} NOT NULL,
  ind1 {REAL} NOT NULL DEFAULT 0, ind2 {REAL} NOT NULL DEFAULT 0, ind3 {REAL} NOT NULL DEFAULT 0, ind4 {REAL} NOT NULL DEFAULT 0,
  k INTEGER NOT NULL DEFAULT 0, sec INTEGER NOT NULL DEFAULT 1, verilistarihi TEXT NOT NULL,
  verenid INTEGER NOT NULL REFERENCES kullanici(sirano), aciklama TEXT NOT NULL DEFAULT '');
CREATE UNIQUE INDEX sepet_cari_stok ON sepet(carino, stokno);
CREATE TABLE siparis (idno {ID}, carino INTEGER NOT NULL REFERENCES cari(carino), tarih TEXT NOT NULL, saat TEXT NOT NULL,
  verenid INTEGER NOT NULL REFERENCES kullanici(sirano), teslimid INTEGER NOT NULL REFERENCES teslim_cinsi(id),
  kargoturid INTEGER NOT NULL REFERENCES kargo_turu(id), kargofirma INTEGER REFERENCES kargo_firma(sirano),
  aciklama TEXT NOT NULL DEFAULT '', alannotu TEXT NOT NULL DEFAULT '', saticinotu TEXT NOT NULL DEFAULT '',
  durum INTEGER NOT NULL DEFAULT 1);
CREATE INDEX siparis_cari ON siparis(carino);
CREATE INDEX siparis_tarih ON siparis(tarih);
CREATE TABLE siparis_satir (stokhar_no {ID}, idno INTEGER NOT NULL REFERENCES siparis(idno), sepetsirano INTEGER NOT NULL,
  stokno INTEGER NOT NULL REFERENCES stok(stokno), barkod TEXT NOT NULL, stokadi TEXT NOT NULL,
  miktar {REAL} NOT NULL, birimfiyat {REAL} NOT NULL, ilkfiyat {REAL} NOT NULL, kdv {REAL} NOT NULL,
  ind1 {REAL} NOT NULL DEFAULT 0, ind2 {REAL} NOT NULL DEFAULT 0, ind3 {REAL} NOT NULL DEFAULT 0, ind4 {REAL} NOT NULL DEFAULT 0,
  teslimedilen {REAL} NOT NULL DEFAULT 0, iptal {REAL} NOT NULL DEFAULT 0, verilistarihi TEXT NOT NULL,
  verenid INTEGER NOT NULL REFERENCES kullanici(sirano), aciklama TEXT NOT NULL DEFAULT '');
CREATE INDEX siparis_satir_idno ON siparis_satir(idno);
CREATE INDEX siparis_satir_stok ON siparis_satir(stokno);
CREATE TABLE cari_hareket (idno {ID}, carino INTEGER NOT NULL REFERENCES cari(carino), tarih TEXT NOT NULL,
  turadi TEXT NOT NULL, evrak TEXT NOT NULL DEFAULT '', borc {REAL} NOT NULL DEFAULT 0, alacak {REAL} NOT NULL DEFAULT 0,
  kur TEXT NOT NULL DEFAULT 'TL', aciklama TEXT NOT NULL DEFAULT '', vade INTEGER NOT NULL DEFAULT 0,
  saticino INTEGER REFERENCES satici(saticino));
CREATE INDEX cari_hareket_cari ON cari_hareket(carino, tarih);
CREATE TABLE fatura_satir (sirano {ID}, idno INTEGER NOT NULL REFERENCES cari_hareket(idno),
  stokno INTEGER NOT NULL REFERENCES stok(stokno), miktar {REAL} NOT NULL, birimfiyat {REAL} NOT NULL,
  ind1 {REAL} NOT NULL DEFAULT 0, ind2 {REAL} NOT NULL DEFAULT 0, kdv {REAL} NOT NULL, masraf {REAL} NOT NULL DEFAULT 0,
  irsaliyeno TEXT NOT NULL DEFAULT '', irsaliyetarihi TEXT, siparisidno INTEGER, aciklama TEXT NOT NULL DEFAULT '');
CREATE INDEX fatura_satir_idno ON fatura_satir(idno);
CREATE INDEX fatura_satir_stok ON fatura_satir(stokno);
CREATE TABLE tahsilat_satir (sirano {ID}, idno INTEGER NOT NULL REFERENCES cari_hareket(idno), tarih TEXT NOT NULL,
  turu TEXT NOT NULL, cins TEXT NOT NULL, vade TEXT NOT NULL, tutar {REAL} NOT NULL, aciklama TEXT NOT NULL DEFAULT '',
  evrakno TEXT NOT NULL DEFAULT '', ref TEXT NOT NULL DEFAULT '', saat TEXT NOT NULL DEFAULT '');
CREATE INDEX tahsilat_satir_idno ON tahsilat_satir(idno);
CREATE TABLE sanalpos (sirano {ID}, idno INTEGER NOT NULL UNIQUE REFERENCES cari_hareket(idno), tarih TEXT NOT NULL,
  tutar {REAL} NOT NULL, kartno TEXT NOT NULL, onaykodu TEXT NOT NULL, banka TEXT NOT NULL);
CREATE TABLE duyuru (sirano {ID}, acilis INTEGER NOT NULL, sira INTEGER NOT NULL, baslik TEXT NOT NULL,
  arama TEXT NOT NULL DEFAULT '', resimno INTEGER REFERENCES resim(resimno));
CREATE TABLE banner (no INTEGER PRIMARY KEY, veri {BLOB} NOT NULL);
CREATE TABLE ayar (anahtar TEXT PRIMARY KEY, deger TEXT NOT NULL);
CREATE TABLE giden_posta (sirano {ID}, tarih TEXT NOT NULL, tur TEXT NOT NULL, bilgisayarid TEXT NOT NULL DEFAULT '',
  ip TEXT NOT NULL DEFAULT '', baslik TEXT NOT NULL DEFAULT '', firmaadi TEXT NOT NULL DEFAULT '', adres1 TEXT NOT NULL DEFAULT '',
  adres2 TEXT NOT NULL DEFAULT '', ilce TEXT NOT NULL DEFAULT '', sehir TEXT NOT NULL DEFAULT '', telefon TEXT NOT NULL DEFAULT '',
  fax TEXT NOT NULL DEFAULT '', vd TEXT NOT NULL DEFAULT '', vn TEXT NOT NULL DEFAULT '', yetkili TEXT NOT NULL DEFAULT '',
  kullaniciadi TEXT NOT NULL DEFAULT '', sifre TEXT NOT NULL DEFAULT '', mail TEXT NOT NULL DEFAULT '',
  kargoambar TEXT NOT NULL DEFAULT '', konu TEXT NOT NULL DEFAULT '', alici TEXT NOT NULL DEFAULT '');
)SQL";

// Order lines remember that they were campaign lines, as basket lines do.
const char *const kV2 = R"SQL(
ALTER TABLE siparis_satir ADD COLUMN k INTEGER NOT NULL DEFAULT 0
)SQL";

// Outbox delivery: when the SMTP server accepted a message (NULL while queued),
// how often it failed, its last error and when it is tried next.
const char *const kV3 = R"SQL(
ALTER TABLE giden_posta ADD COLUMN gonderildi TEXT;
ALTER TABLE giden_posta ADD COLUMN deneme INTEGER NOT NULL DEFAULT 0;
ALTER TABLE giden_posta ADD COLUMN son_hata TEXT NOT NULL DEFAULT '';
ALTER TABLE giden_posta ADD COLUMN sonraki_deneme TEXT NOT NULL DEFAULT ''
)SQL";

// Outbox: a message refused for good is given up (`basarisiz`: when); a dealer's
// mail no longer keeps the account password it carries (change requests keep
// the wanted one, which the staff need); the hourly limit of requests counts
// recent rows.
const char *const kV4 = R"SQL(
ALTER TABLE giden_posta ADD COLUMN basarisiz TEXT;
UPDATE giden_posta SET sifre = '' WHERE tur <> 'ISTEK';
CREATE INDEX giden_posta_tarih ON giden_posta(tarih)
)SQL";

// The ERP bridge. An order's export time (NULL until a file holding it was
// written whole); the ERP's document number as the key of account movements.
const char *const kV5 = R"SQL(
ALTER TABLE siparis ADD COLUMN aktarildi TEXT;
CREATE INDEX siparis_aktarilmamis ON siparis(idno) WHERE aktarildi IS NULL;
CREATE UNIQUE INDEX cari_hareket_evrak ON cari_hareket(evrak, carino, turadi) WHERE evrak <> ''
)SQL";

// The back office: administrators, the audit log ("Kayıt"), browser sessions
// (the id's hash, the form token, the last use and a message for the next
// page), failed logins per name (count, last one, end of a lock-out), and the decision
// on an outbox request (ONAY or RET, its reason, who decided and when).
const char *const kV6 = R"SQL(
ALTER TABLE kullanici ADD COLUMN yonetici INTEGER NOT NULL DEFAULT 0;
CREATE TABLE kayit (sirano {ID}, tarih TEXT NOT NULL, kullanici TEXT NOT NULL, islem TEXT NOT NULL,
  ayrinti TEXT NOT NULL DEFAULT '');
CREATE INDEX kayit_tarih ON kayit(tarih);
CREATE TABLE ofis_oturum (kimlik TEXT PRIMARY KEY, kullanici INTEGER NOT NULL REFERENCES kullanici(sirano),
  belirtec TEXT NOT NULL, son TEXT NOT NULL, ileti TEXT NOT NULL DEFAULT '');
CREATE TABLE giris_hatasi (adi TEXT PRIMARY KEY, sayi INTEGER NOT NULL DEFAULT 0, son TEXT NOT NULL DEFAULT '',
  kilit TEXT NOT NULL DEFAULT '');
ALTER TABLE giden_posta ADD COLUMN istek_durum TEXT NOT NULL DEFAULT '';
ALTER TABLE giden_posta ADD COLUMN istek_neden TEXT NOT NULL DEFAULT '';
ALTER TABLE giden_posta ADD COLUMN istek_karar TEXT NOT NULL DEFAULT ''
)SQL";

// Authentication on the wire: sessions (the id's hash, the user, when it was
// opened and last used) and failed logins per caller address beside those per
// name. Passwords become hashes in the step's code (hashStoredPasswords).
const char *const kV7 = R"SQL(
CREATE TABLE oturum (kimlik TEXT PRIMARY KEY, kullanici INTEGER NOT NULL REFERENCES kullanici(sirano),
  acildi TEXT NOT NULL, son TEXT NOT NULL);
CREATE INDEX oturum_kullanici ON oturum(kullanici);
CREATE TABLE adres_hatasi (adres TEXT PRIMARY KEY, sayi INTEGER NOT NULL DEFAULT 0, son TEXT NOT NULL DEFAULT '',
  kilit TEXT NOT NULL DEFAULT '')
)SQL";

// The ERP's rate of a movement booked in a currency other than TL (TL per unit).
const char *const kV8 = R"SQL(
ALTER TABLE cari_hareket ADD COLUMN kurtl {REAL} NOT NULL DEFAULT 1
)SQL";

// Order states from the back office, the ERP's files and the command line: when
// the state last changed (the time of the file it came from, or of the change)
// and by whom, so that an older file does not undo a newer change.
const char *const kV9 = R"SQL(
ALTER TABLE siparis ADD COLUMN durum_tarihi TEXT;
ALTER TABLE siparis ADD COLUMN durum_kaynak TEXT NOT NULL DEFAULT ''
)SQL";

// The mails the server writes itself: their HTML beside the text, and the order
// a state mail is about (a newer state replaces the unsent one). The exchange
// folder's doings for the back office: one row per file applied, failed or
// waiting and per export; and when each folder was last read.
const char *const kV10 = R"SQL(
ALTER TABLE giden_posta ADD COLUMN html TEXT NOT NULL DEFAULT '';
ALTER TABLE giden_posta ADD COLUMN siparis INTEGER;
CREATE INDEX giden_posta_siparis ON giden_posta(siparis) WHERE siparis IS NOT NULL;
CREATE TABLE aktarim (sirano {ID}, tarih TEXT NOT NULL, dosya TEXT NOT NULL, tur TEXT NOT NULL DEFAULT '',
  sonuc TEXT NOT NULL, ayrinti TEXT NOT NULL DEFAULT '');
CREATE INDEX aktarim_tarih ON aktarim(tarih);
CREATE TABLE aktarim_klasor (klasor TEXT PRIMARY KEY, son TEXT NOT NULL)
)SQL";

// Notices shown from and until a day ("yyyy-MM-dd", inclusive; empty: no limit).
const char *const kV11 = R"SQL(
ALTER TABLE duyuru ADD COLUMN baslangic TEXT NOT NULL DEFAULT '';
ALTER TABLE duyuru ADD COLUMN bitis TEXT NOT NULL DEFAULT ''
)SQL";

// Every password kept as typed becomes its hash: the users' and the one a
// password-change request asks for.
void hashStoredPasswords(Db &db)
{
    struct Satir {
        QString tablo;
        QVariant no;
        QString sifre;
    };
    std::vector<Satir> duz;
    for (const char *sql : {"SELECT 'kullanici', sirano, sifre FROM kullanici",
                            "SELECT 'giden_posta', sirano, sifre FROM giden_posta WHERE tur = 'ISTEK' AND sifre <> ''"}) {
        QSqlQuery &q = db.run(sql);
        while (q.next())
            if (!isPasswordHash(q.value(2).toString()))
                duz.push_back({q.value(0).toString(), q.value(1), q.value(2).toString()});
        q.finish();
    }
    for (const Satir &s : duz) {
        db.run(s.tablo == u"kullanici" ? "UPDATE kullanici SET sifre = ? WHERE sirano = ?"
                                       : "UPDATE giden_posta SET sifre = ? WHERE sirano = ?",
               {hashPassword(s.sifre), s.no});
    }
}

struct Step {
    const char *sql;
    void (*code)(Db &) = nullptr;  // runs after the step's statements
};

QString dialect(const char *sql, bool pg)
{
    QString s = QString::fromUtf8(sql);
    s.replace(QLatin1String("{ID}"),
              pg ? QLatin1String("SERIAL PRIMARY KEY") : QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT"));
    s.replace(QLatin1String("{REAL}"), pg ? QLatin1String("DOUBLE PRECISION") : QLatin1String("REAL"));
    s.replace(QLatin1String("{BLOB}"), pg ? QLatin1String("BYTEA") : QLatin1String("BLOB"));
    // Search index of the stock: the folded tokens of each item, matched by
    // prefix. SQLite: an FTS5 table (rowid = stokno); PostgreSQL: a tsvector
    // with a GIN index.
    s.replace(QLatin1String("{STOK_ARA}"),
              pg ? QLatin1String("CREATE TABLE stok_ara (stokno INTEGER PRIMARY KEY REFERENCES stok(stokno), "
                                 "metin TSVECTOR NOT NULL); CREATE INDEX stok_ara_metin ON stok_ara USING GIN (metin)")
                 : QLatin1String("CREATE VIRTUAL TABLE stok_ara USING fts5(metin, "
                                 "tokenize = 'unicode61 remove_diacritics 0', prefix = '2 3')"));
    return s;
}

bool hasVersionTable(Db &db)
{
    return db.handle().tables().contains(QStringLiteral("surum"));
}

}  // namespace

int schemaVersion(Db &db)
{
    if (!hasVersionTable(db))
        return 0;
    QSqlQuery &q = db.run("SELECT MAX(surum) FROM surum");
    return q.next() ? q.value(0).toInt() : 0;
}

void migrate(Db &db, int upTo)
{
    const Step steps[] = {{kV1}, {kV2}, {kV3}, {kV4}, {kV5}, {kV6}, {kV7, hashStoredPasswords}, {kV8}, {kV9}, {kV10}, {kV11}};
    Transaction tx(db);
    if (!hasVersionTable(db))
        db.execute(QStringLiteral("CREATE TABLE surum (surum INTEGER NOT NULL)"));
    const int have = schemaVersion(db);
    if (have > kSchemaVersion)
        throw DbError("Veritabanı bu sunucudan daha yeni bir sürümde (" + std::to_string(have) + ")");
    for (int v = have + 1; v <= std::min(upTo, kSchemaVersion); ++v) {
        const Step &step = steps[v - 1];
        for (const QString &stmt : dialect(step.sql, db.postgres()).split(u';')) {
            if (!stmt.trimmed().isEmpty())
                db.execute(stmt);
        }
        if (step.code)
            step.code(db);
        db.run("INSERT INTO surum (surum) VALUES (?)", {v});
    }
    tx.commit();
}

}  // namespace orvel::server
