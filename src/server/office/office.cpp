// The back office's front door: routing, staff login with lock-out, sessions
// in a cookie, the form token of every POST, and the shared page helpers.
#include "server/office/office.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <openssl/rand.h>

#include "rules/line_amounts.h"
#include "server/auth/lockout.h"
#include "server/auth/passwords.h"
#include "server/log/server_log.h"
#include "server/methods/call.h"
#include "server/methods/server_rules.h"
#include "server/office/page.h"
#include "server/store/availability.h"

namespace orvel::server {
namespace office {

namespace {

constexpr int kBosDakika = 30;  // a session ends after this many idle minutes
// A session also ends this long after its login, whatever the activity.
constexpr qint64 kOmurSaniye = 12 * 3600;
constexpr const char *kHtml = "text/html; charset=utf-8";

// Replaces the five HTML-special characters with entities. officeHandler installs it as mstch's
// escape function.
std::string htmlKacis(const std::string &t)
{
    std::string o;
    o.reserve(t.size() + 16);
    for (char c : t) {
        switch (c) {
        case '&': o += "&amp;"; break;
        case '<': o += "&lt;"; break;
        case '>': o += "&gt;"; break;
        case '"': o += "&quot;"; break;
        case '\'': o += "&#39;"; break;
        default: o += c;
        }
    }
    return o;
}

// Returns 32 bytes from OpenSSL as 64 lowercase hex characters, used for session ids and form
// tokens. A failing generator throws rather than returning any value.
std::string rastgele()
{
    unsigned char b[32];
    if (RAND_bytes(b, sizeof b) != 1)
        throw std::runtime_error("no random bytes for a session");
    return QByteArray(reinterpret_cast<const char *>(b), sizeof b).toHex().toStdString();
}

// SHA-256 in hex. Sessions are stored under this digest, so the cookie value itself is never
// written to the store.
QString ozet(const std::string &kimlik)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(kimlik), QCryptographicHash::Sha256).toHex());
}

// Local time as text in a fixed-width format whose string order is time order, which lets session
// checks compare it with the stored last-use text. A negative count gives a past time, e.g. -30
// gives thirty minutes ago.
QString dakikaSonra(int dakika)
{
    return QDateTime::currentDateTime().addSecs(dakika * 60).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

// Over HTTPS the cookies carry the __Host- prefix: a browser then takes them
// only Secure, for the whole host and from this host itself, so neither a
// sibling domain nor a plain-HTTP answer can plant a session or the login
// form's token. Plain HTTP keeps the bare names, which browsers accept there.
std::string cerezAdi(const char *ad, bool https)
{
    return (https ? "__Host-" : "") + std::string(ad);
}

// Sets the cookie `ad` of this port; an empty value removes it.
void cerezKoy(HttpResponse &res, const char *ad, const std::string &deger, bool https)
{
    // Path=/ and no Domain attribute are what the __Host- prefix requires. An empty value adds
    // Max-Age=0 so the browser drops the cookie.
    res.headers.emplace_back("Set-Cookie", cerezAdi(ad, https) + "=" + deger + "; Path=/; HttpOnly; SameSite=Strict"
                                               + (deger.empty() ? "; Max-Age=0" : "") + (https ? "; Secure" : ""));
}

// Scans the Cookie header for `name=` at the start of each ';'-separated part, after leading
// spaces, and returns the first match's value. No header or no match gives an empty string.
std::string cerez(const HttpRequest &req, const char *adi, bool https)
{
    const std::string ad = cerezAdi(adi, https);
    const std::string all = req.header("Cookie");
    std::size_t i = 0;
    while (i < all.size()) {
        std::size_t end = all.find(';', i);
        if (end == std::string::npos)
            end = all.size();
        std::string part = all.substr(i, end - i);
        const auto a = part.find_first_not_of(' ');
        part = a == std::string::npos ? std::string() : part.substr(a);
        // The "=" is part of the prefix, so a cookie whose name only begins with this one, such as
        // "oturum2", does not match.
        if (part.rfind(ad + "=", 0) == 0)
            return part.substr(ad.size() + 1);
        i = end + 1;
    }
    return {};
}

// Decodes URL-encoded pairs into `alanlar`. A later pair with the same name overwrites an earlier
// one.
void alanlariOku(const std::string &metin, std::map<QString, QString> &alanlar)
{
    QString q = QString::fromUtf8(metin);
    // Form encoding writes spaces as '+', which QUrlQuery does not decode, so they become spaces
    // first. A real plus arrives as %2B and is decoded afterwards.
    q.replace(u'+', u' ');
    for (const auto &[k, v] : QUrlQuery(q).queryItems(QUrl::FullyDecoded))
        alanlar[k] = v;
}

// multipart/form-data: text fields into `alanlar`, files into `dosyalar`.
void parcalariOku(const std::string &govde, const std::string &sinir, Istek &r)
{
    // Each part starts after "--boundary" and a line break. Its headers end at the first blank
    // line, and its data runs up to CRLF followed by the next delimiter. A "--" right after a
    // delimiter ends the body, and any missing marker stops parsing with what was read so far.
    const std::string ayrac = "--" + sinir;
    std::size_t p = govde.find(ayrac);
    while (p != std::string::npos) {
        p += ayrac.size();
        if (govde.compare(p, 2, "--") == 0)
            break;
        p = govde.find("\r\n", p);
        if (p == std::string::npos)
            break;
        p += 2;
        const std::size_t basSonu = govde.find("\r\n\r\n", p);
        if (basSonu == std::string::npos)
            break;
        const std::string bas = govde.substr(p, basSonu - p);
        const std::size_t veriBas = basSonu + 4;
        const std::size_t sonraki = govde.find("\r\n" + ayrac, veriBas);
        if (sonraki == std::string::npos)
            break;
        // Takes the quoted value of `anahtar="..."` from the part's headers; a missing or unclosed
        // value gives empty.
        auto deger = [&](const std::string &anahtar) -> std::string {
            const std::size_t k = bas.find(anahtar + "=\"");
            if (k == std::string::npos)
                return {};
            const std::size_t a = k + anahtar.size() + 2, b = bas.find('"', a);
            return b == std::string::npos ? std::string() : bas.substr(a, b - a);
        };
        const QString ad = QString::fromStdString(deger("name"));
        const std::string veri = govde.substr(veriBas, sonraki - veriBas);
        // A part with a filename attribute is a file even if it is empty, and its bytes are kept
        // as sent.
        if (bas.find("filename=\"") != std::string::npos)
            r.dosyalar[ad] = Yukleme{QString::fromStdString(deger("filename")), QByteArray::fromStdString(veri)};
        else
            r.alanlar[ad] = QString::fromStdString(veri);
        // Moves past the CRLF so that p lands on the next delimiter for the loop's next pass.
        p = sonraki + 2;
    }
}

void govdeyiOku(Istek &r)
{
    const std::string tur = r.http.header("Content-Type");
    const std::size_t sinir = tur.find("boundary=");
    // Only multipart bodies with a boundary take the part parser. Everything else, including a
    // missing Content-Type, is read as URL-encoded.
    if (tur.rfind("multipart/form-data", 0) == 0 && sinir != std::string::npos) {
        std::string b = tur.substr(sinir + 9);
        // A quoted boundary such as boundary="ab c" becomes ab c.
        if (b.size() > 1 && b.front() == '"')
            b = b.substr(1, b.find('"', 1) - 1);
        parcalariOku(r.http.body, b, r);
    } else {
        alanlariOku(r.http.body, r.alanlar);
    }
}

// Beside what the port puts on every answer (no sniffing, no framing, HSTS):
// pages are never cached and load nothing but their own style and pictures.
void guvenlikBasliklari(HttpResponse &res)
{
    res.headers.emplace_back("Cache-Control", "no-store");
    res.headers.emplace_back("Content-Security-Policy",
                             "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'");
    res.headers.emplace_back("Referrer-Policy", "same-origin");
}

// Sets status, type and body but leaves headers, so callers that need a clean answer reset res
// first.
void hataSayfasi(HttpResponse &res, int durum, const std::string &metin)
{
    res.status = durum;
    res.contentType = kHtml;
    mstch::map v{{"baslik", std::string("Orvel Arka Ofis")}, {"metin", metin}};
    res.body = mstch::render(sablonlar().at("hata.mustache"), v);
}

bool onaltilik(const std::string &t)
{
    // Requires exactly 64 lowercase hex digits, the shape rastgele produces; uppercase is
    // rejected.
    return t.size() == 64 && t.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A session id is its login time (seconds since the epoch), a dot and 32
// random bytes. The store keeps the hash of the whole, so the time it carries
// cannot be changed, and its lifetime needs nothing stored beside it.
std::string yeniOturum()
{
    return std::to_string(QDateTime::currentSecsSinceEpoch()) + "." + rastgele();
}

// The login time a session id carries; -1 when it is no session id.
qint64 oturumBaslangici(const std::string &kimlik)
{
    // nokta 0 rejects an empty time, and nokta > 12 also rejects npos (no dot), so at most 12
    // digits reach stoll and it cannot overflow. The digit check requires the first non-digit to
    // be the dot itself.
    const std::size_t nokta = kimlik.find('.');
    if (nokta == 0 || nokta > 12 || kimlik.find_first_not_of("0123456789") != nokta
        || !onaltilik(kimlik.substr(nokta + 1)))
        return -1;
    return std::stoll(kimlik.substr(0, nokta));
}

// The session of the request's cookie, when it is valid, not idle too long and
// not older than its lifetime; refreshes its last use.
bool oturumBul(Db &db, const HttpRequest &req, bool https, Istek &r)
{
    const std::string kimlik = cerez(req, "oturum", https);
    // An absent cookie comes back empty, which fails here before any query.
    const qint64 baslangic = oturumBaslangici(kimlik);
    if (baslangic < 0)
        return false;
    const QString anahtar = ozet(kimlik);
    Transaction tx(db);
    QSqlQuery &q = db.run("SELECT o.kullanici, o.belirtec, o.son, o.ileti, u.adi, u.musteritipi, u.aktif, "
                          "u.yonetici, COALESCE(u.saticino, 0) FROM ofis_oturum o "
                          "JOIN kullanici u ON u.sirano = o.kullanici WHERE o.kimlik = ?",
                          {anahtar});
    if (!q.next()) {
        q.finish();
        return false;
    }
    // Valid means: last use within kBosDakika minutes, login less than kOmurSaniye seconds ago, an
    // active user, and staff type 1 or 2. A session used a minute ago but logged in 13 hours ago
    // fails on its lifetime.
    const bool gecerli = q.value(2).toString() >= dakikaSonra(-kBosDakika)
                         && QDateTime::currentSecsSinceEpoch() - baslangic < kOmurSaniye && q.value(6).toInt() == 1
                         && (q.value(5).toInt() == 1 || q.value(5).toInt() == 2);
    // These fields are filled even for an invalid session, but the caller then gets false and isle
    // stops.
    r.kim.sirano = q.value(0).toInt();
    r.belirtec = q.value(1).toString().toStdString();
    // The stored message is read here and cleared by the UPDATE below, so it appears on exactly
    // this one page.
    r.ileti = q.value(3).toString();
    r.kim.adi = q.value(4).toString();
    r.kim.tip = q.value(5).toInt();
    r.kim.yonetici = q.value(7).toInt() == 1;
    r.kim.saticino = q.value(8).toInt();
    q.finish();
    // An invalid session row is deleted at once, so the same cookie cannot succeed later.
    if (!gecerli) {
        db.run("DELETE FROM ofis_oturum WHERE kimlik = ?", {anahtar});
        tx.commit();
        return false;
    }
    db.run("UPDATE ofis_oturum SET son = ?, ileti = '' WHERE kimlik = ?", {simdi(), anahtar});
    tx.commit();
    return true;
}

void iletiBirak(Db &db, const HttpRequest &req, bool https, const QString &ileti)
{
    const std::string kimlik = cerez(req, "oturum", https);
    Transaction tx(db);
    // Keyed by the cookie's digest. With no matching session nothing is stored, and the message is
    // cut to 2000 characters.
    db.run("UPDATE ofis_oturum SET ileti = ? WHERE kimlik = ?", {ileti.left(2000), ozet(kimlik)});
    tx.commit();
}

// The login form's token is the value of its own cookie (a double submit); one
// already given is kept, so that a second tab or a stray request does not void
// the open form.
void girisFormu(const HttpRequest &req, HttpResponse &res, bool https, const std::string &hata,
                const std::string &kullanici, int durum = 200)
{
    const std::string eski = cerez(req, "giris", https);
    // onaltilik guards the reuse, so a cookie of any other shape gets a fresh token.
    const std::string belirtec = onaltilik(eski) ? eski : rastgele();
    res.status = durum;
    res.contentType = kHtml;
    cerezKoy(res, "giris", belirtec, https);
    mstch::map v{{"baslik", std::string("Giriş")}, {"belirtec", belirtec}, {"hata", hata}, {"kullanici", kullanici}};
    res.body = mstch::render(sablonlar().at("giris.mustache"), v);
}

// Checks the name and password; counts failures per name and locks it.
void girisYap(Db &db, const HttpRequest &req, HttpResponse &res, bool https)
{
    std::map<QString, QString> f;
    alanlariOku(req.body, f);
    const std::string giris = cerez(req, "giris", https);
    // The posted token must equal the giris cookie set with the form; an empty cookie always
    // fails.
    if (giris.empty() || f[QStringLiteral("belirtec")].toStdString() != giris) {
        hataSayfasi(res, 403, "Form süresi doldu ya da geçersiz. Giriş sayfasını yeniden açın.");
        return;
    }
    // The name is compared trimmed and upper-cased, so " ali" and "ALI" mean the same user.
    const QString adi = f[QStringLiteral("kullanici")].trimmed().toUpper();
    const QString sifre = f[QStringLiteral("sifre")].toUpper();  // stored as the client types it
    LoginAttempt deneme(db, adi, QString::fromStdString(req.peer), QStringLiteral("arka ofis"));
    // A locked name is refused before its password is checked.
    if (deneme.waitSeconds() > 0) {
        girisFormu(req, res, https, "Çok sayıda hatalı giriş: bu kullanıcı adı 15 dakika kilitli.", s(adi), 429);
        return;
    }
    QSqlQuery &q = db.run("SELECT sirano, sifre, musteritipi, aktif FROM kullanici WHERE adi = ?", {adi});
    const bool var = q.next();
    // An unknown name leaves an empty hash and counts as inactive, so it takes the same failure
    // path as a wrong password.
    const int sirano = var ? q.value(0).toInt() : 0, tip = var ? q.value(2).toInt() : 0;
    const QString sifreOzeti = var ? q.value(1).toString() : QString();
    const bool aktif = var && q.value(3).toInt() == 1;
    q.finish();
    if (!(passwordMatches(sifreOzeti, sifre) && aktif)) {
        // failed() records the failure. A positive return is taken as the lock now being in force,
        // and the message says so.
        const bool kilitle = deneme.failed() > 0;
        girisFormu(req, res, https,
                   kilitle ? "Çok sayıda hatalı giriş: bu kullanıcı adı 15 dakika kilitli."
                           : "Kullanıcı adı ya da şifre hatalı.",
                   s(adi), 401);
        return;
    }
    // The password was right, so success is recorded before the type check. A dealer with the
    // right password is refused without counting a failure.
    deneme.succeeded();
    Transaction tx(db);
    if (tip != 1 && tip != 2) {
        tx.commit();
        girisFormu(req, res, https, "Bayi kullanıcıları arka ofise giremez.", s(adi), 403);
        return;
    }
    // Sessions idle too long are cleared at every login.
    db.run("DELETE FROM ofis_oturum WHERE son < ?", {dakikaSonra(-kBosDakika)});
    const std::string kimlik = yeniOturum();
    // Only the digest is stored, along with a fresh random form token for this session's POSTs.
    db.run("INSERT INTO ofis_oturum (kimlik, kullanici, belirtec, son) VALUES (?, ?, ?, ?)",
           {ozet(kimlik), sirano, QString::fromStdString(rastgele()), simdi()});
    tx.commit();
    cerezKoy(res, "oturum", kimlik, https);
    // The login token is cleared once the session exists.
    cerezKoy(res, "giris", {}, https);
    yonlendir(res, "/ozet");
}

// Reached only from isle after the session and form token were checked, so a plain link cannot
// sign a user out.
void cikisYap(Db &db, const HttpRequest &req, bool https, HttpResponse &res)
{
    Transaction tx(db);
    db.run("DELETE FROM ofis_oturum WHERE kimlik = ?", {ozet(cerez(req, "oturum", https))});
    tx.commit();
    cerezKoy(res, "oturum", {}, https);
    yonlendir(res, "/giris");
}

using Sayfa = void (*)(Istek &, HttpResponse &);

const std::map<std::string, Sayfa> &getSayfalari()
{
    // A path may appear here and in postSayfalari, such as /siparis, and the request method picks
    // the handler.
    static const std::map<std::string, Sayfa> m{
        {"/ozet", ozetSayfasi},           {"/siparisler", siparislerSayfasi},
        {"/siparis", siparisSayfasi},     {"/istekler", isteklerSayfasi},
        {"/istek", istekSayfasi},         {"/kullanicilar", kullanicilarSayfasi},
        {"/duyurular", duyurularSayfasi}, {"/resim", resimVer},
        {"/banner", bannerVer},           {"/posta", postaSayfasi},
        {"/kayit", kayitSayfasi},         {"/duyuru", duyuruSayfasi},
        {"/cariler", carilerSayfasi},     {"/cari", cariSayfasi},
        {"/ayarlar", ayarlarSayfasi},     {"/aktarim", aktarimSayfasi}};
    return m;
}

const std::map<std::string, Sayfa> &postSayfalari()
{
    // Each handler is reached only after isle's session and form-token checks, and its SayfaHatasi
    // without a status becomes a message and a redirect.
    static const std::map<std::string, Sayfa> m{{"/siparis", siparisKaydet},
                                                {"/istek/onay", istekOnayla},
                                                {"/istek/ret", istekReddet},
                                                {"/istekler/ret", isteklerReddet},
                                                {"/kullanici/ekle", kullaniciEklePost},
                                                {"/kullanici/degistir", kullaniciDegistir},
                                                {"/duyuru/ekle", duyuruEkle},
                                                {"/duyuru/sil", duyuruSil},
                                                {"/duyuru/degistir", duyuruDegistir},
                                                {"/cari/kaydet", cariKaydet},
                                                {"/kayanyazi", kayanYaziKaydet},
                                                {"/banner", bannerKaydet},
                                                {"/posta/tekrar", postaTekrar},
                                                {"/siparisler/onayla", siparislerOnayla},
                                                {"/ayarlar", ayarlarKaydet},
                                                {"/aktarim/tekrar", aktarimTekrar}};
    return m;
}

void isle(const ServerSettings &settings, bool https, const HttpRequest &req, HttpResponse &res)
{
    // HEAD runs the same handlers as GET.
    const bool get = req.method == "GET" || req.method == "HEAD", post = req.method == "POST";
    if (get && req.path == "/favicon.ico") {
        res.status = 404;
        return;
    }
    // Served before any session check, so pages shown without a session can load it too.
    if (get && req.path == "/stil.css") {
        res.contentType = "text/css; charset=utf-8";
        res.body = sablonlar().at("stil.css");
        return;
    }
    Db &db = Db::forThread(settings.database);
    // Login is handled before the session check, because it is how a session is made. Other
    // methods get 405.
    if (req.path == "/giris") {
        if (get)
            girisFormu(req, res, https, {}, {});
        else if (post)
            girisYap(db, req, res, https);
        else
            res.status = 405;
        return;
    }
    Istek r{req, db, {}, {}, {}, {}, {}};
    if (!oturumBul(db, req, https, r)) {
        // GET is sent to the login page. Other methods get 403 instead of a redirect.
        if (get)
            yonlendir(res, "/giris");
        else
            hataSayfasi(res, 403, "Oturum yok ya da süresi doldu. Yeniden giriş yapın.");
        return;
    }
    // Query fields are read first and the body after, so a body field overrides a query field of
    // the same name.
    alanlariOku(req.query, r.alanlar);
    if (get) {
        if (req.path == "/") {
            yonlendir(res, "/ozet");
            return;
        }
        const auto it = getSayfalari().find(req.path);
        if (it == getSayfalari().end()) {
            hataSayfasi(res, 404, "Sayfa bulunamadı.");
            return;
        }
        it->second(r, res);
        return;
    }
    if (!post) {
        res.status = 405;
        return;
    }
    govdeyiOku(r);
    // Every POST, logout included, must carry this session's form token.
    if (r.belirtec.empty() || r.alan("belirtec").toStdString() != r.belirtec) {
        hataSayfasi(res, 403, "Form belirteci eksik ya da geçersiz. Sayfayı yeniden açıp tekrar deneyin.");
        return;
    }
    if (req.path == "/cikis") {
        cikisYap(db, req, https, res);
        return;
    }
    const auto it = postSayfalari().find(req.path);
    if (it == postSayfalari().end()) {
        hataSayfasi(res, 404, "Sayfa bulunamadı.");
        return;
    }
    // A handler error with a status shows an error page. One without a status leaves its message
    // on the session and sends the user back to r.donus, as the handler set it before throwing.
    // The rollback comes first so that the message is written outside the abandoned transaction.
    try {
        it->second(r, res);
    } catch (const SayfaHatasi &e) {
        if (db.inTransaction())
            db.rollback();
        if (e.status) {
            hataSayfasi(res, e.status, e.what());
            return;
        }
        iletiBirak(db, req, https, QString::fromUtf8(e.what()));
        // The response is reset so a half-built answer does not carry into the redirect.
        res = HttpResponse();
        yonlendir(res, r.donus);
    } catch (const std::exception &e) {  // a rule of the store refused the change
        if (db.inTransaction())
            db.rollback();
        iletiBirak(db, req, https, QStringLiteral("Kaydedilemedi: %1").arg(QString::fromUtf8(e.what())));
        res = HttpResponse();
        yonlendir(res, r.donus);
    }
    // Success messages are stored only when the handler redirected. A page rendered directly
    // already shows r.ileti through sayfaGoster.
    if (!r.ileti.isEmpty() && res.status == 303)
        iletiBirak(db, req, https, r.ileti);
}

}  // namespace

QString Istek::alan(const char *ad) const
{
    const auto it = alanlar.find(QString::fromLatin1(ad));
    // A missing field gives a null string, which reads as empty.
    return it == alanlar.end() ? QString() : it->second;
}

int Istek::sayi(const char *ad, int varsayilan) const
{
    bool ok = false;
    // Spaces around the number are ignored. Anything toInt cannot read, including empty, gives
    // `varsayilan`.
    const int v = alan(ad).trimmed().toInt(&ok);
    return ok ? v : varsayilan;
}

std::string para(double tutar)
{
    return rules::ParaYazi(tutar).toStdString();
}

std::string tarihYazi(const QString &iso)
{
    // Tries date and time on the first 16 characters, then a date alone on the first 10. Text that
    // is neither is returned unchanged.
    const QDateTime t = QDateTime::fromString(iso.left(16), QStringLiteral("yyyy-MM-dd hh:mm"));
    if (t.isValid())
        return t.toString(QStringLiteral("dd.MM.yyyy hh:mm")).toStdString();
    const QDate d = QDate::fromString(iso.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")).toStdString() : iso.toStdString();
}

void yonlendir(HttpResponse &res, const std::string &yer)
{
    // 303 makes the browser fetch the target with GET after a POST.
    res.status = 303;
    res.headers.emplace_back("Location", yer);
    res.contentType = kHtml;
    res.body.clear();
}

void yoneticiGerekli(const Istek &r)
{
    // Status 403 makes isle and officeHandler show an error page instead of redirecting.
    if (!r.kim.yonetici)
        throw SayfaHatasi(QStringLiteral("Bu sayfa için yönetici yetkisi gerekir."), 403);
}

void kayitYaz(Db &db, const Personel &kim, const QString &islem, const QString &ayrinti)
{
    server::kayitYaz(db, kim.adi, islem, ayrinti);
}

// Example: 120 rows with boyut 50 give son 3. Then "sayfa=7" shows page 3, "sayfa=0" shows page 1,
// and a digit run too long for 64 bits also shows page 3. With no rows there is still one page.
Sayfalama sayfala(const Istek &r, int toplam, int boyut)
{
    Sayfalama p;
    p.toplam = std::max(0, toplam);
    // For CSV the page holds every row, with at least 1 so that LIMIT is never 0.
    p.boyut = csvIstendi(r) ? std::max(1, p.toplam) : boyut;
    p.son = std::max(1, p.toplam / boyut + (p.toplam % boyut != 0));
    const QString metin = r.alan("sayfa").trimmed();
    bool sayi = false;
    const qint64 istenen = metin.toLongLong(&sayi);
    static const QRegularExpression rakamlar(QStringLiteral("^\\+?[0-9]+$"));
    if (sayi)
        p.sayfa = int(std::clamp<qint64>(istenen, 1, p.son));
    else if (rakamlar.match(metin).hasMatch())  // too many digits for 64 bits
        p.sayfa = p.son;
    return p;
}

mstch::map Sayfalama::baglantilar(const std::string &sorgu) const
{
    // With sorgu "ara=x" on page 2 of 3, onceki is "?ara=x&sayfa=1", sonraki is "?ara=x&sayfa=3"
    // and csv is "?ara=x&bicim=csv". A link past either end is left out.
    const std::string on = sorgu.empty() ? "?sayfa=" : "?" + sorgu + "&sayfa=";
    mstch::map m{{"sayfa", std::to_string(sayfa)}, {"son", std::to_string(son)}, {"toplam", std::to_string(toplam)}};
    if (sayfa > 1)
        m["onceki"] = on + std::to_string(sayfa - 1);
    if (sayfa < son)
        m["sonraki"] = on + std::to_string(sayfa + 1);
    m["csv"] = (sorgu.empty() ? "?" : "?" + sorgu + "&") + "bicim=csv";
    return m;
}

// Adds the menu, user name, form token and message to `veri`, overwriting any keys of those names.
// A page's own "baslik" is therefore replaced by the title.
void sayfaGoster(Istek &r, HttpResponse &res, const std::string &sablon, const std::string &baslik, mstch::map veri)
{
    struct Menu {
        const char *yol, *ad;
        bool yonetici;
    };
    static const Menu menu[] = {{"/ozet", "Özet", false},
                                {"/siparisler", "Siparişler", false},
                                {"/cariler", "Cariler", false},
                                {"/istekler", "Erişim İstekleri", true},
                                {"/kullanicilar", "Kullanıcılar", true},
                                {"/duyurular", "Duyurular", true},
                                {"/posta", "Giden Posta", true},
                                {"/kayit", "Kayıt", true},
                                {"/aktarim", "Aktarım", true},
                                {"/ayarlar", "Ayarlar", true}};
    mstch::array linkler;
    // Admin-only entries are hidden from other staff.
    for (const Menu &m : menu)
        if (!m.yonetici || r.kim.yonetici)
            linkler.push_back(
                mstch::map{{"yol", std::string(m.yol)},
                           {"ad", std::string(m.ad)},
                           {"etkin", r.http.path.rfind(m.yol, 0) == 0
                                         || (std::string(m.yol) == "/siparisler" && r.http.path == "/siparis")
                                         || (std::string(m.yol) == "/istekler" && r.http.path == "/istek")
                                         || (std::string(m.yol) == "/duyurular" && r.http.path == "/duyuru")
                                         || (std::string(m.yol) == "/cariler" && r.http.path == "/cari")}});
    veri["baslik"] = baslik;
    veri["menu"] = linkler;
    veri["kim"] = s(r.kim.adi);
    // Templates put this token into their forms, and isle compares it on every POST.
    veri["belirtec"] = r.belirtec;
    veri["ileti"] = s(r.ileti);
    res.contentType = kHtml;
    res.body = mstch::render(sablonlar().at(sablon), veri,
                             {{"ust", sablonlar().at("ust.mustache")}, {"alt", sablonlar().at("alt.mustache")}});
}

}  // namespace office

// Wraps isle in store access and turns any exception into an error page.
HttpHandler officeHandler(const ServerSettings &settings, bool https)
{
    // The static's initialiser sets the escape function once per process, however many handlers
    // are made.
    static const bool kacis = [] {
        mstch::config::escape = office::htmlKacis;  // every {{value}} is escaped
        return true;
    }();
    (void)kacis;
    return [settings, https](const HttpRequest &req, HttpResponse &res) {
        bool storeGone = false;  // its connection is replaced on the next request, not touched now
        try {
            withStore(settings.storeWait, [&] {
                res = HttpResponse();
                office::isle(settings, https, req, res);
            });
        } catch (const office::SayfaHatasi &e) {
            // A SayfaHatasi from a GET handler lands here; without its own status it shows as 400.
            res = HttpResponse();
            office::hataSayfasi(res, e.status ? e.status : 400, e.what());
        } catch (const DbCutMidChange &e) {
            storeGone = true;
            res = HttpResponse();
            office::hataSayfasi(res, 503,
                                std::string("Veritabanı bağlantısı işlem sırasında koptu; işlemin kaydedilip "
                                            "kaydedilmediğini kontrol edin. (")
                                    + e.what() + ")");
        } catch (const DbUnavailable &e) {
            storeGone = true;
            res = HttpResponse();
            office::hataSayfasi(res, 503, std::string("Veritabanına ulaşılamıyor. (") + e.what() + ")");
        } catch (const std::exception &e) {
            // Unexpected errors are logged, and any open transaction is rolled back before the 500
            // page.
            logLine(std::string("admin: ") + e.what());
            if (Db::forThread(settings.database).inTransaction())
                Db::forThread(settings.database).rollback();
            res = HttpResponse();
            office::hataSayfasi(res, 500, std::string("Beklenmeyen hata: ") + e.what());
        }
        if (!storeGone)
            Db::forThread(settings.database).release();
        // Runs after the catch blocks, so error pages get these headers too.
        office::guvenlikBasliklari(res);
    };
}

}  // namespace orvel::server
