// Messages and requests: mail to the seller, new-user and password requests,
// and the account details that prefill their forms.
#include "server/methods/messages.h"

#include "wire/customer_objects.h"

#include <QDateTime>
#include <QSqlQuery>

#include "rules/rounding.h"
#include "server/auth/passwords.h"
#include "server/mail/mail_sender.h"
#include "server/methods/server_rules.h"

namespace orvel::server {

namespace {
// The longest text allowed in any form field, and the length a notice's title is cut to, counted
// in QString characters.
constexpr int kAlanSiniri = 1000;
// The longest message body postaKaydet accepts.
constexpr int kKonuSiniri = 100000;
constexpr int kSifre = 13;  // index of `sifre` in the call's texts

// The salesperson of the workstation's account, else the distributor.
QString alici(Db &db, const QString &idsi)
{
    // Follows workstation, then user, then account, then salesperson. If any link is missing, the
    // query returns no row.
    QSqlQuery &q = db.run("SELECT sa.mail FROM istasyon i JOIN kullanici u ON u.sirano = i.kullanici "
                          "JOIN cari c ON c.carino = u.carino JOIN satici sa ON sa.saticino = c.saticino "
                          "WHERE i.bilgisayarid = ?",
                          {idsi});
    // An empty address counts as none and falls back to the company address, the same as a missing
    // row.
    if (q.next() && !q.value(0).toString().isEmpty())
        return q.value(0).toString();
    q.finish();
    return firmaMail(db);
}

}  // namespace

void postaSiniri(Db &db, const QString &idsi, const QString &ip)
{
    // The cutoff is one hour before now, written with zero-padded fields so that ordering the text
    // matches ordering by time.
    const QString saatOnce = QDateTime::currentDateTime().addSecs(-3600).toString(
        QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    // One pass counts both the workstation's and the address's mails of the three request kinds.
    // COALESCE turns an empty window into 0 instead of NULL. Notice kinds DURUM and HESAP are not
    // counted.
    QSqlQuery &q = db.run("SELECT COALESCE(SUM(CASE WHEN bilgisayarid = ? THEN 1 ELSE 0 END), 0), "
                          "COALESCE(SUM(CASE WHEN ip = ? THEN 1 ELSE 0 END), 0) FROM giden_posta "
                          "WHERE tarih >= ? AND tur IN ('ISTEK', 'MAIL', 'FORM')",
                          {idsi, ip, saatOnce});
    // Either limit alone refuses. With a limit of 5, five earlier mails in the hour refuse the
    // sixth.
    const bool asildi = q.next() && (q.value(0).toInt() >= kSaatlikIstasyon || q.value(1).toInt() >= kSaatlikAdres);
    q.finish();
    // The refusal is thrown only after finish, so the result set is already released.
    if (asildi)
        throw refused(QStringLiteral("Bir saatte çok fazla istek; lütfen daha sonra tekrar deneyin"));
}

QString firmaMail(Db &db)
{
    // Surrounding whitespace is dropped, so a setting of only spaces reads as empty, which alici's
    // callers treat as no address.
    return ayarOku(db, "firma_mail").trimmed();
}

void firmaMailYaz(Db &db, const QString &adres)
{
    // The setting is committed only if ayarYaz returns without throwing.
    Transaction tx(db);
    ayarYaz(db, "firma_mail", adres);
    tx.commit();
}

bool isNoticeKind(const QString &tur)
{
    // These are the two kinds this file's notice mails are stored under, as opposed to the request
    // kinds.
    return tur == u"DURUM" || tur == u"HESAP";
}

namespace {

constexpr int kDurumBekleme = 60;  // seconds a state mail waits for a change back

QString firmaImzasi(Db &db)
{
    QStringList s{ayarOku(db, "firma").trimmed(), ayarOku(db, "firma_adres").trimmed(),
                  ayarOku(db, "firma_telefon").trimmed(), firmaMail(db)};
    // Empty parts are removed so that a missing address or phone leaves no blank line in the
    // signature.
    s.removeAll(QString());
    return s.join(u'\n');
}

// Text and HTML of one mail from its paragraphs and the company's signature.
std::pair<QString, QString> bildirimMetni(Db &db, const QStringList &paragraflar)
{
    const QString imza = firmaImzasi(db);
    // Each paragraph is HTML-escaped before its newlines become <br>, so the inserted tags are the
    // only markup in the body.
    QString html = QStringLiteral("<!DOCTYPE html><html lang=\"tr\"><head><meta charset=\"utf-8\"></head><body>");
    for (const QString &p : paragraflar)
        html += QStringLiteral("<p>") + p.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))
                + QStringLiteral("</p>");
    if (!imza.isEmpty())
        html += QStringLiteral("<p>") + imza.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))
                + QStringLiteral("</p>");
    html += QStringLiteral("</body></html>");
    // The plain text puts the signature after a "--" line and separates paragraphs with a blank
    // line.
    QStringList duz = paragraflar;
    if (!imza.isEmpty())
        duz << QStringLiteral("--\n") + imza;
    return {duz.join(QStringLiteral("\n\n")), html};
}

void bildirimKaydet(Db &db, const QString &tur, const QString &alici, const QString &baslik,
                    const QStringList &paragraflar, const QVariant &siparis, int bekleme)
{
    const auto [metin, html] = bildirimMetni(db, paragraflar);
    const QDateTime simdiki = QDateTime::currentDateTime();
    // With bekleme 0 the next-try column stays empty. Otherwise it holds now plus bekleme seconds,
    // so 60 means one minute from now.
    db.run("INSERT INTO giden_posta (tarih, tur, baslik, konu, html, alici, siparis, sonraki_deneme) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
           {simdi(), tur, baslik.left(kAlanSiniri), metin, html, alici, siparis,
            bekleme ? simdiki.addSecs(bekleme).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) : QString()});
}

}  // namespace

void siparisDurumPostasi(Db &db, qint64 idno)
{
    // Nothing is queued unless the bayi_posta setting is on.
    if (!ayarAcik(db, "bayi_posta"))
        return;
    QSqlQuery &q = db.run("SELECT s.tarih, s.durum, s.saticinotu, c.cariadi, c.email FROM siparis s "
                          "JOIN cari c ON c.carino = s.carino WHERE s.idno = ?",
                          {idno});
    if (!q.next()) {
        q.finish();
        return;
    }
    // Only the first 10 characters of tarih are parsed as yyyy-MM-dd; any other form gives an
    // invalid date.
    const QDate tarih = QDate::fromString(q.value(0).toString().left(10), QStringLiteral("yyyy-MM-dd"));
    const QString durum = siparisDurumYazi(q.value(1).toInt()), not_ = q.value(2).toString().trimmed(),
                  cariadi = q.value(3).toString(), adres = q.value(4).toString().trimmed();
    q.finish();
    // A mail not yet tried is replaced: the dealer hears the last state once.
    db.run("DELETE FROM giden_posta WHERE tur = 'DURUM' AND siparis = ? AND gonderildi IS NULL AND basarisiz IS NULL "
           "AND deneme = 0",
           {idno});
    // The pending mail has already been deleted by this point, so an account without a valid
    // address ends with no DURUM mail, only a log entry.
    if (!isMailAddress(adres)) {
        kayitYaz(db, QStringLiteral("sunucu"), QStringLiteral("Bayi postası"),
                 QStringLiteral("Sipariş %1: %2 carisinin geçerli posta adresi yok, posta gönderilmedi")
                     .arg(idno)
                     .arg(cariadi));
        return;
    }
    QStringList p{QStringLiteral("Sayın %1,").arg(cariadi),
                  QStringLiteral("%1 numaralı, %2 tarihli siparişinizin durumu: %3.")
                      .arg(idno)
                      .arg(tarih.toString(QStringLiteral("dd.MM.yyyy")), durum)};
    if (!not_.isEmpty())
        p << QStringLiteral("Satıcı notu: %1").arg(not_);
    // kDurumBekleme delays the first try, so a further change of state within that time deletes
    // this mail and queues the new one instead of sending both.
    bildirimKaydet(db, QStringLiteral("DURUM"), adres, QStringLiteral("Sipariş %1: %2").arg(idno).arg(durum), p,
                   QVariant(idno), kDurumBekleme);
}

void hesapPostasi(Db &db, const QString &adres, const QString &kullanici, const QString &cariadi)
{
    // An invalid address skips the mail without any error.
    if (!isMailAddress(adres.trimmed()))
        return;
    QStringList p{
        QStringLiteral("Sayın %1,").arg(cariadi.trimmed().isEmpty() ? kullanici : cariadi.trimmed()),
        QStringLiteral("B2B sipariş programına erişim isteğiniz onaylandı. Kullanıcı adınız: %1").arg(kullanici),
        QStringLiteral("Şifreniz güvenlik nedeniyle postayla gönderilmez; size ayrıca bildirilir.")};
    // There is no order here, so siparis is stored as a null qlonglong, and bekleme 0 leaves the
    // try time empty.
    bildirimKaydet(db, QStringLiteral("HESAP"), adres.trimmed(), QStringLiteral("B2B kullanıcınız açıldı"), p,
                   QVariant(QMetaType::fromType<qlonglong>()), 0);
}

int postaKaydet(Db &db, const QString &tur, const QStringList &a, const QString &konu, const QString &ip)
{
    // Exactly 16 texts are needed: a[0] is the workstation id, and a[1] to a[15] fill baslik
    // through kargoambar in order, with a[13] landing in sifre.
    if (a.size() != 16)
        throw refused(QStringLiteral("Eksik alan"));
    // Every limit is checked before anything is written, so a refusal stores nothing.
    for (const QString &s : a)
        if (s.size() > kAlanSiniri)
            throw refused(QStringLiteral("Alan çok uzun"));
    if (konu.size() > kKonuSiniri)
        throw refused(QStringLiteral("Mesaj çok uzun"));
    Transaction tx(db);
    QVariantList v{simdi(), tur, a[0], ip};
    for (int i = 1; i < 16; ++i)  // only a change request keeps a password: the wanted one's hash
        v << (i != kSifre ? a[i] : tur == u"ISTEK" && !a[i].isEmpty() ? hashPassword(a[i]) : QString());
    // The recipient is looked up by the workstation id in a[0]. An empty result refuses before the
    // insert runs.
    const QString kime = alici(db, a[0]);
    if (kime.isEmpty())
        throw refused(QStringLiteral("İstek iletilemedi: dağıtıcının posta adresi tanımlı değil. Lütfen "
                                     "dağıtıcınızı telefonla arayın"));
    v << konu << kime;
    QSqlQuery &q = db.run(
        "INSERT INTO giden_posta (tarih, tur, bilgisayarid, ip, baslik, firmaadi, adres1, adres2, ilce, "
        "sehir, telefon, fax, vd, vn, yetkili, kullaniciadi, sifre, mail, kargoambar, konu, alici) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING sirano",
        v);
    // RETURNING gives the new row's sirano, or 0 if no row came back.
    const int no = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    tx.commit();
    return no;
}

namespace {

QStringList alanlar(Call &c)
{
    QStringList a;
    // Texts 0 to 15 become the fields. The message body of a plain mail is text 16 and is read
    // separately.
    for (int i = 0; i < 16; ++i)
        a << c.text(i);
    return a;
}

void MailGonserCari(Call &c)
{
    // The hourly limit is checked before anything is stored. Text 0 is the workstation id.
    postaSiniri(c.db(), c.text(0), c.peer);
    postaKaydet(c.db(), QStringLiteral("ISTEK"), alanlar(c), QString(), c.peer);
    c.answerInt(1);
}

void MailGonserCariNormal(Call &c)
{
    // Text 1 becomes baslik, which a plain mail may not leave blank.
    if (c.text(1).trimmed().isEmpty())
        throw refused(QStringLiteral("Konu boş olamaz"));
    postaSiniri(c.db(), c.text(0), c.peer);
    postaKaydet(c.db(), QStringLiteral("MAIL"), alanlar(c), c.text(16), c.peer);
    c.answerInt(1);
}

// MobilCariBilgisiGetir: the account `sirano`, or (0) the workstation's account.
void MobilCariBilgisiGetir(Call &c)
{
    Db &db = c.db();
    // A value of 0 or below selects the workstation's own account through the CASE in the WHERE.
    const int sirano = c.int32(0);
    const QString idsi = c.text(1);
    // The LEFT joins still return a row for an account without a salesperson, or when the
    // workstation's user belongs to another account; the missing values come back as empty
    // strings. borc and alacak sum the account's movements and are 0 when it has none. Position 23
    // is a fixed empty string standing where the password would be.
    QSqlQuery &q = db.run(
        "SELECT c.carino, c.carikod, c.cariadi, c.il, c.fax1, c.fax2, COALESCE(sa.mail, ''), COALESCE(sa.adi, ''), "
        "COALESCE(sa.telefon, ''), c.email, c.vergidairesi, c.vergino, c.yetkili, c.altgrup, c.anagrup, c.tel1, "
        "c.tel2, c.gsm, c.adres1, c.adres2, c.ulke, c.ozelkod, c.ilce, '', COALESCE(u.adi, ''), "
        "COALESCE(u.mail, ''), "
        "COALESCE((SELECT SUM(borc) FROM cari_hareket h WHERE h.carino = c.carino), 0), "
        "COALESCE((SELECT SUM(alacak) FROM cari_hareket h WHERE h.carino = c.carino), 0) "
        "FROM cari c LEFT JOIN satici sa ON sa.saticino = c.saticino "
        "LEFT JOIN istasyon i ON i.bilgisayarid = ? LEFT JOIN kullanici u ON u.sirano = i.kullanici AND u.carino = "
        "c.carino "
        "WHERE c.carino = CASE WHEN ? > 0 THEN ? ELSE (SELECT k.carino FROM istasyon s JOIN kullanici k "
        "ON k.sirano = s.kullanici WHERE s.bilgisayarid = ?) END",
        {idsi, sirano, sirano, idsi});
    // When no account matches, the answer is null rather than an error.
    if (!q.next()) {
        c.answerNull();
        return;
    }
    auto s = [&](int i) { return q.value(i).toString(); };
    // Debit and credit are each rounded before the balance is taken: borc 150.5 and alacak 100
    // give TLBAKIYE 50.5.
    const double borc = rules::IkiHaneYuvarla(q.value(26).toDouble()),
                 alacak = rules::IkiHaneYuvarla(q.value(27).toDouble());
    TMobilCariBilgisi m;
    m.setBILGISAYARID(idsi);
    m.setCARINO(q.value(0).toInt());
    m.setCARIKOD(s(1));
    m.setCARIADI(s(2));
    m.setSEHIR(s(3));
    m.setFAX1(s(4));
    m.setFAX2(s(5));
    m.setSATICIMAIL(s(6));
    m.setSATICIADI(s(7));
    m.setSATICITELEFON(s(8));
    m.setEMAIL(s(9));
    m.setVERGIDAIRESI(s(10));
    m.setVERGINO(s(11));
    m.setYETKILI(s(12));
    m.setAltGrup(s(13));
    m.setAnaGrup(s(14));
    m.setTEL1(s(15));
    m.setTEL2(s(16));
    m.setGSM(s(17));
    m.setADRES1(s(18));
    m.setADRES2(s(19));
    m.setULKE(s(20));
    m.setOzelKod(s(21));
    m.setILCE(s(22));
    m.setSIFRE(QString());  // a password never leaves the server
    m.setKULLANICIADI(s(24));
    m.setMAIL(s(25));
    m.setTLBORC(borc);
    m.setTLALACAK(alacak);
    m.setTLBAKIYE(rules::IkiHaneYuvarla(borc - alacak));
    c.answerObject(m);
}

}  // namespace

void addMessageHandlers(HandlerMap &m)
{
    m.insert(m.end(), {{"MailGonserCari", MailGonserCari},
                       {"MailGonserCariNormal", MailGonserCariNormal},
                       {"MobilCariBilgisiGetir", MobilCariBilgisiGetir}});
}

}  // namespace orvel::server
