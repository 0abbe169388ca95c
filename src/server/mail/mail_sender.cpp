/*
 * Drains the giden_posta outbox table by mail. MailSender's thread is started by start() and ended
 * by stop() or the destructor. Every s_.poll it picks up to 50 due rows, composes each with
 * composeMessage (govde for the text, with optional HTML as a second alternative) and hands it to
 * the SMTP server through libcurl in smtpGonder. An accepted row stays in unmarked_, with its
 * acceptance time, until markAccepted writes gonderildi, and rows still in unmarked_ are skipped,
 * so a failed UPDATE does not cause a second send while the process runs. A refusal goes to
 * recordFailure, which either schedules a later attempt with a growing delay or marks the row
 * basarisiz.
 */
#include "server/mail/mail_sender.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUuid>
#include <cstring>
#include <curl/curl.h>

#include "server/log/server_log.h"
#include "server/methods/messages.h"
#include "server/methods/server_rules.h"

namespace orvel::server {

namespace {

// Labels for alanlar by index. alanlar holds the 15 columns baslik to kargoambar in SELECT order,
// so index 0 is the subject line, and kSifre and kMail point at sifre and mail.
const char *const kEtiketler[] = {"Konu",    "Firma Adı",     "Adres", "Adres2",        "İlçe",
                                  "Şehir",   "Telefon",       "Fax",   "Vergi Dairesi", "Vergi No",
                                  "Yetkili", "Kullanıcı Adı", "Şifre", "Mail",          "Kargo Ambar"};
constexpr int kSifre = 12;  // index of `sifre` in OutboxMessage::alanlar
constexpr int kMail = 13;

QByteArray kodlanmisBaslik(const QString &s)
{
    // An RFC 2047 encoded word, so non-ASCII text can sit in a header; the whole string becomes
    // one base64 chunk.
    return "=?UTF-8?B?" + s.toUtf8().toBase64() + "?=";
}

QByteArray satirlaraBol(const QByteArray &base64)
{
    QByteArray out;
    // Cuts base64 into lines of at most 76 characters, each ending in CRLF: 100 characters become
    // a 76-character line and a 24-character line, and empty input gives nothing.
    for (qsizetype i = 0; i < base64.size(); i += 76)
        out += base64.mid(i, 76) + "\r\n";
    return out;
}

QString turAdi(const QString &tur, const QString &baslik)
{
    // MAIL and FORM get a fixed prefix before baslik; any other tur keeps baslik as it is.
    if (tur == u"MAIL")
        return QStringLiteral("Bayiden mesaj: ") + baslik;
    if (tur == u"FORM")
        return QStringLiteral("Erişim isteği: ") + baslik;
    return baslik;
}

QString govde(const OutboxMessage &m)
{
    if (isNoticeKind(m.tur))  // written whole when it was queued
        return QString(m.konu).remove(u'\r').split(u'\n').join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QStringList s;
    s << turAdi(m.tur, m.alanlar.value(0)) << QString();
    s << QStringLiteral("Tarih: ") + m.tarih.left(19);
    s << QStringLiteral("Bilgisayar ID: ") + m.bilgisayarid
             + (m.ip.isEmpty() ? QString() : QStringLiteral(" (") + m.ip + u')');
    s << QStringLiteral("Kayıt No: ") + QString::number(m.sirano) << QString();
    // Starts at 1 because alanlar[0] already heads the body, and stops at the shorter of alanlar
    // and the labels. Empty fields are left out, and labels are padded to 15 characters so the
    // values line up.
    for (int i = 1; i < m.alanlar.size() && i < int(std::size(kEtiketler)); ++i) {
        QString deger = m.alanlar[i];
        if (deger.isEmpty())
            continue;
        if (i == kSifre) {
            // A password never travels in a mail: the staff approve the wanted one
            // in the back office; the current one a mail to the seller carries is dropped.
            if (m.tur != u"ISTEK")
                continue;
            deger = QStringLiteral("(mailde gösterilmez; istek arka ofiste onaylanır)");
        }
        s << QString::fromUtf8(kEtiketler[i]).leftJustified(15, u' ') + QStringLiteral(": ") + deger;
    }
    if (!m.konu.isEmpty()) {
        s << QString() << QStringLiteral("Mesaj:");
        // A MAIL's konu is split at commas through commaTextLines; other kinds are split at line
        // feeds.
        s << (m.tur == u"MAIL" ? commaTextLines(m.konu) : m.konu.split(u'\n'));
    }
    return s.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

size_t oku(char *hedef, size_t boy, size_t adet, void *veri)
{
    // libcurl read callback over the message bytes; the pair holds the buffer and how far it has
    // been read. Each call copies as much as fits and returns 0 once everything is sent, which
    // ends the upload. A 1000-byte message given more room returns 1000, then 0.
    auto *kaynak = static_cast<std::pair<const QByteArray *, qsizetype> *>(veri);
    const qsizetype kalan = kaynak->first->size() - kaynak->second;
    const qsizetype n = std::min<qsizetype>(kalan, qsizetype(boy * adet));
    std::memcpy(hedef, kaynak->first->constData() + kaynak->second, size_t(n));
    kaynak->second += n;
    return size_t(n);
}

// Keeps the SMTP server's last reply line, which says why it refused.
int sonCevap(CURL *, curl_infotype tur, char *veri, size_t boy, void *hedef)
{
    // Only incoming header data is kept, and each call overwrites the previous one. This callback
    // runs only because smtpGonder also sets CURLOPT_VERBOSE.
    if (tur == CURLINFO_HEADER_IN)
        *static_cast<QByteArray *>(hedef) = QByteArray(veri, qsizetype(boy)).trimmed();
    return 0;
}

// RFC 5322 date with a numeric zone: "Sun, 13 Dec 2026 08:15:02 +0300".
QByteArray tarihBasligi(const QDateTime &t)
{
    const int dakika = t.offsetFromUtc() / 60;
    // The offset is in minutes, with the sign split off: -210 minutes gives -0330. QLocale::c()
    // keeps day and month names in English whatever the system locale is.
    const QString bolge = QString::asprintf("%c%02d%02d", dakika < 0 ? '-' : '+', std::abs(dakika) / 60,
                                            std::abs(dakika) % 60);
    return (QLocale::c().toString(t, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + bolge).toUtf8();
}

struct SmtpSonucu {
    QString hata;         // empty when accepted
    bool kalici = false;  // the server refused the message for good (5xx)
};

// Hands one message to the SMTP server.
SmtpSonucu smtpGonder(const SmtpSettings &s, const QString &from, const QString &to, const QByteArray &ileti)
{
    CURL *c = curl_easy_init();
    if (!c)
        return {QStringLiteral("libcurl başlatılamadı")};
    // hata, kaynak and the QByteArrays are locals passed to curl by pointer. curl_easy_perform
    // runs inside this function, so they live for the whole transfer.
    char hata[CURL_ERROR_SIZE] = {};
    const QByteArray url = s.url.toUtf8(), kullanici = s.user.toUtf8(), sifre = s.password.toUtf8(),
                     ca = s.caFile.toLocal8Bit();
    // The envelope addresses are wrapped in angle brackets for MAIL FROM and RCPT TO.
    const QByteArray zarfFrom = '<' + from.toUtf8() + '>', zarfTo = '<' + to.toUtf8() + '>';
    curl_slist *alicilar = curl_slist_append(nullptr, zarfTo.constData());
    std::pair<const QByteArray *, qsizetype> kaynak{&ileti, 0};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, hata);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, zarfFrom.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, alicilar);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, oku);
    curl_easy_setopt(c, CURLOPT_READDATA, &kaynak);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    // TLS or nothing: a server (or a man in the middle) that offers no STARTTLS
    // gets neither the login nor the message, unless a plain relay was asked for.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(s.insecure ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    if (!ca.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    // Allows at most 15 seconds to connect and 120 for the whole exchange. NOSIGNAL stops libcurl
    // from using signals for timeouts, which matters because this runs on a worker thread.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    QByteArray cevap;
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, sonCevap);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &cevap);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    if (!s.user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, kullanici.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, sifre.constData());
    }
    const CURLcode r = curl_easy_perform(c);
    long kod = 0;
    // The reply code is read before curl_easy_cleanup frees the handle.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &kod);
    curl_slist_free_all(alicilar);
    curl_easy_cleanup(c);
    if (r == CURLE_OK)
        return {};
    // Prefers libcurl's detailed error buffer and falls back to the generic text for the code. The
    // result is marked permanent only for a 5xx reply code.
    QString neden = QString::fromUtf8(hata[0] ? hata : curl_easy_strerror(r));
    if (!cevap.isEmpty())
        neden += QStringLiteral(" (sunucu: ") + QString::fromUtf8(cevap) + u')';
    // A refused login is our settings' fault, not the message's: it stays queued.
    return {neden, kod >= 500 && kod < 600 && r != CURLE_LOGIN_DENIED};
}

}  // namespace

bool isMailAddress(const QString &s)
{
    // ASCII only, no blanks, brackets or separators that could smuggle a second
    // header or recipient; dot-separated domain labels.
    static const QRegularExpression r(
        QStringLiteral(R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*)"
                       R"(@[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)+$)"));
    return s.size() <= 254 && r.match(s).hasMatch();
}

// Splits comma-separated text into fields. A field that opens with a double quote may contain
// commas, and a doubled quote inside it stands for one quote. Text after a closing quote, up to
// the next comma, is appended as it is. Because the loop runs while i <= n, an empty text or a
// trailing comma yields a final empty field. Example: a,"b,""c""" gives a and b,"c".
QStringList commaTextLines(const QString &metin)
{
    QStringList satirlar;
    qsizetype i = 0;
    const qsizetype n = metin.size();
    while (i <= n) {
        QString satir;
        if (i < n && metin[i] == u'"') {
            for (++i; i < n; ++i) {
                if (metin[i] == u'"') {
                    if (i + 1 < n && metin[i + 1] == u'"') {
                        satir += u'"';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    satir += metin[i];
                }
            }
        }
        while (i < n && metin[i] != u',')
            satir += metin[i++];
        satirlar << satir;
        ++i;  // past the comma (or the end)
    }
    return satirlar;
}

QByteArray composeMessage(const OutboxMessage &m, const QString &from)
{
    // The subject comes from the labelled baslik field, and the Reply-To candidate comes from the
    // mail field.
    const QString konu = turAdi(m.tur, m.alanlar.value(0));
    const QString gonderen = m.alanlar.value(kMail).trimmed();
    // The domain part of from is used for the Message-ID. An address without @ leaves it empty, so
    // orvel-server is used instead.
    const QString alanAdi = from.section(u'@', 1);
    QByteArray h;
    h += "Date: " + tarihBasligi(QDateTime::currentDateTime()) + "\r\n";
    h += "From: " + kodlanmisBaslik(QStringLiteral("Orvel B2B")) + " <" + from.toUtf8() + ">\r\n";
    h += "To: <" + m.alici.toUtf8() + ">\r\n";
    if (isMailAddress(gonderen))  // else it stays in the body only
        h += "Reply-To: <" + gonderen.toUtf8() + ">\r\n";
    h += "Subject: " + kodlanmisBaslik(konu) + "\r\n";
    // One fixed id per outbox row: a receiver can drop the copy of a message
    // resent after a crash between the server's acceptance and our bookkeeping.
    h += "Message-ID: <giden-posta-" + QByteArray::number(m.sirano) + '.'
         + QCryptographicHash::hash((m.tarih + m.bilgisayarid).toUtf8(), QCryptographicHash::Sha1).toHex().left(12)
         + '@' + (alanAdi.isEmpty() ? QByteArray("orvel-server") : alanAdi.toUtf8()) + ">\r\n";
    h += "MIME-Version: 1.0\r\n";
    const QByteArray duz = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                           + satirlaraBol(govde(m).toUtf8().toBase64());
    if (m.html.isEmpty())
        return h + duz;
    // The same text twice, plain and HTML; a reader shows the one it can.
    const QByteArray sinir = "=_orvel_" + QByteArray::number(m.sirano) + "_alt";
    h += "Content-Type: multipart/alternative; boundary=\"" + sinir + "\"\r\n\r\n";
    h += "--" + sinir + "\r\n" + duz;
    h += "--" + sinir + "\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
         + satirlaraBol(m.html.toUtf8().toBase64());
    return h + "--" + sinir + "--\r\n";
}

MailSender::MailSender(DbLocation where, SmtpSettings settings) : where_(std::move(where)), s_(std::move(settings)) {}

MailSender::~MailSender()
{
    stop();
}

void MailSender::start()
{
    // curl_global_init runs before the worker thread exists, because libcurl needs it called
    // before other threads use the library.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    thread_ = std::thread([this] { run(); });
}

void MailSender::stop()
{
    {
        // stopping_ is set under mutex_ so the worker's wait predicate cannot miss it. The
        // joinable check makes a second call, or a call before start(), return without joining.
        std::lock_guard<std::mutex> l(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void MailSender::run()
{
    // The lock guards only stopping_ and the wait. It is released during delivery so stop() can
    // set the flag, and wait_for returns early when stop() notifies.
    std::unique_lock<std::mutex> l(mutex_);
    while (!stopping_) {
        l.unlock();
        try {
            Db &db = Db::forThread(where_);
            deliverDue(db);
            db.release();
        } catch (const std::exception &e) {
            logLine(std::string("outbox: ") + e.what());
        }
        l.lock();
        wake_.wait_for(l, s_.poll, [this] { return stopping_; });
    }
    l.unlock();
    try {  // a last try for what was delivered but not yet recorded
        markAccepted(Db::forThread(where_));
    } catch (const std::exception &e) {
        logLine(std::string("outbox: ") + e.what());
    }
}

bool MailSender::stopping()
{
    // Checked between messages, so stop() does not have to wait for a whole batch of up to 50
    // sends.
    std::lock_guard<std::mutex> l(mutex_);
    return stopping_;
}

int MailSender::deliverDue(Db &db)
{
    // Retries marks left over from earlier rounds before choosing rows, so a row whose mark now
    // succeeds no longer matches gonderildi IS NULL.
    markAccepted(db);
    std::vector<OutboxMessage> due;
    {
        // Due rows are neither sent nor given up and have sonraki_deneme at or before simdi().
        // They are taken oldest first, 50 at a time.
        QSqlQuery &q = db.run(
            "SELECT sirano, tarih, tur, bilgisayarid, ip, alici, baslik, firmaadi, adres1, adres2, ilce, sehir, "
            "telefon, fax, vd, vn, yetkili, kullaniciadi, sifre, mail, kargoambar, konu, html FROM giden_posta "
            "WHERE gonderildi IS NULL AND basarisiz IS NULL AND sonraki_deneme <= ? ORDER BY sirano LIMIT 50",
            {simdi()});
        while (q.next()) {
            OutboxMessage m;
            m.sirano = q.value(0).toInt();
            // Accepted by the server but not yet marked, so it is skipped to avoid sending it
            // twice.
            if (unmarked_.count(m.sirano))
                continue;
            m.tarih = q.value(1).toString();
            m.tur = q.value(2).toString();
            m.bilgisayarid = q.value(3).toString();
            m.ip = q.value(4).toString();
            m.alici = q.value(5).toString();
            for (int i = 6; i <= 20; ++i)
                m.alanlar << q.value(i).toString();
            m.konu = q.value(21).toString();
            m.html = q.value(22).toString();
            due.push_back(std::move(m));
        }
        q.finish();
    }
    if (due.empty())
        return 0;
    const QString gonderen = ayarOku(db, "posta_gonderen").trimmed();
    // The sender address is s_.from first, then the posta_gonderen setting, then firmaMail.
    const QString from = !s_.from.isEmpty() ? s_.from : !gonderen.isEmpty() ? gonderen : firmaMail(db);
    int accepted = 0;
    for (const OutboxMessage &m : due) {
        if (stopping())
            break;
        try {  // one row's trouble never holds up the others
            deliver(db, from, m, accepted);
        } catch (const std::exception &e) {
            logLine(QStringLiteral("outbox %1: %2").arg(m.sirano).arg(QString::fromUtf8(e.what())).toStdString());
        }
    }
    return accepted;
}

void MailSender::deliver(Db &db, const QString &from, const OutboxMessage &m, int &accepted)
{
    // A missing sender is a settings problem, so it is recorded as not permanent and the row is
    // retried. A bad recipient is recorded as permanent.
    if (!isMailAddress(from)) {
        recordFailure(db, m.sirano, QStringLiteral("gönderen adresi yok (--smtp-from ya da firma_mail)"), false);
        return;
    }
    if (!isMailAddress(m.alici)) {
        recordFailure(db, m.sirano, QStringLiteral("alıcı adresi geçersiz: \"%1\"").arg(m.alici), true);
        return;
    }
    const SmtpSonucu r = smtpGonder(s_, from, m.alici, composeMessage(m, from));
    if (!r.hata.isEmpty()) {
        recordFailure(db, m.sirano, r.hata, r.kalici);
        return;
    }
    ++accepted;
    logLine(QStringLiteral("outbox %1 sent to %2").arg(m.sirano).arg(m.alici).toStdString());
    // The acceptance time is stored before the UPDATE. Even if marking fails, the row keeps its
    // real send time and deliverDue skips it until markAccepted succeeds.
    unmarked_[m.sirano] = simdi();
    markAccepted(db);
}

void MailSender::markAccepted(Db &db)
{
    // Erases an entry only after a successful UPDATE. A failing entry stays for the next call,
    // which comes at the start of each deliverDue, after each accepted send and once more as run
    // ends.
    for (auto it = unmarked_.begin(); it != unmarked_.end();) {
        try {
            db.run("UPDATE giden_posta SET gonderildi = ?, son_hata = '' WHERE sirano = ?", {it->second, it->first});
            it = unmarked_.erase(it);
        } catch (const std::exception &e) {
            logLine(QStringLiteral("outbox %1 accepted, not yet marked sent: %2")
                        .arg(it->first)
                        .arg(QString::fromUtf8(e.what()))
                        .toStdString());
            ++it;
        }
    }
}

void MailSender::recordFailure(Db &db, int sirano, const QString &error, bool permanent)
{
    QSqlQuery &q = db.run("SELECT deneme FROM giden_posta WHERE sirano = ?", {sirano});
    // A missing row counts as 0 previous attempts, so this attempt is number 1.
    const int deneme = (q.next() ? q.value(0).toInt() : 0) + 1;
    q.finish();
    // A permanent refusal gives up only once deneme reaches permanentAttempts. Before that, and
    // for every non-permanent failure, the row is rescheduled.
    if (permanent && deneme >= s_.permanentAttempts) {
        db.run("UPDATE giden_posta SET deneme = ?, son_hata = ?, basarisiz = ? WHERE sirano = ?",
               {deneme, error.left(1000), simdi(), sirano});
        logLine(QStringLiteral("outbox %1 given up after %2 attempts: %3")
                    .arg(sirano)
                    .arg(deneme)
                    .arg(error)
                    .toStdString());
        return;
    }
    // The delay doubles per attempt from s_.retry, with the shift capped at 20 and the result
    // capped at s_.maxRetry. With retry 60 and maxRetry 3600 the delays are 60, 120, 240 and so
    // on, and 3600 from attempt 7, where 3840 is capped. addSecs treats the count as seconds.
    const auto bekle = std::min<long long>(s_.maxRetry.count(), s_.retry.count() << std::min(deneme - 1, 20));
    const QString sonraki = QDateTime::currentDateTime().addSecs(bekle).toString(
        QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    // son_hata keeps at most 1000 characters of the error.
    db.run("UPDATE giden_posta SET deneme = ?, son_hata = ?, sonraki_deneme = ? WHERE sirano = ?",
           {deneme, error.left(1000), sonraki, sirano});
    logLine(QStringLiteral("outbox %1 not sent (attempt %2): %3").arg(sirano).arg(deneme).arg(error).toStdString());
}

QString outboxListing(Db &db)
{
    // Produces one tab-separated line per outbox row in sirano order, with stamps cut to 19
    // characters.
    QSqlQuery &q = db.run("SELECT sirano, tarih, tur, alici, baslik, gonderildi, deneme, son_hata, sonraki_deneme, "
                          "basarisiz FROM giden_posta ORDER BY sirano");
    QString out;
    while (q.next()) {
        const QString gonderildi = q.value(5).toString(), basarisiz = q.value(9).toString();
        // sent takes precedence over failed, and a row with neither is shown as queued.
        const QString durum = !gonderildi.isEmpty()  ? QStringLiteral("sent ") + gonderildi.left(19)
                              : !basarisiz.isEmpty() ? QStringLiteral("failed ") + basarisiz.left(19)
                                                     : QStringLiteral("queued");
        out += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\tattempts=%7")
                   .arg(q.value(0).toInt())
                   .arg(q.value(1).toString().left(19), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString(), durum)
                   .arg(q.value(6).toInt());
        // A row with a recorded error shows it, and also its next attempt time when it is still
        // queued.
        if (!q.value(7).toString().isEmpty()) {
            if (durum == u"queued")
                out += QStringLiteral("\tnext=") + q.value(8).toString().left(19);
            out += QStringLiteral("\terror=") + q.value(7).toString();
        }
        out += u'\n';
    }
    q.finish();
    return out;
}

}  // namespace orvel::server
