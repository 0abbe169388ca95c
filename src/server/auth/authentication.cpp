#include "server/auth/authentication.h"

#include <QSqlQuery>

#include "server/auth/lockout.h"
#include "server/auth/passwords.h"
#include "server/auth/sessions.h"

namespace orvel::server {

namespace {

struct Hesap {
    Kullanici kim;
    QString ozet;  // the password's hash
};

#define KULLANICI_SQL "SELECT u.sirano, u.adi, u.musteritipi, COALESCE(u.carino, 0), COALESCE(u.saticino, 0), u.aktif, u.sifre FROM "

// Reads only the first row, in the column order of KULLANICI_SQL. COALESCE turns a missing account
// or salesperson number into 0, and aktif is true only for the value 1. finish() releases the
// query whether or not a row came back.
std::optional<Hesap> hesapOku(QSqlQuery &q)
{
    std::optional<Hesap> h;
    if (q.next())
        h = Hesap{{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(),
                   q.value(4).toInt(), q.value(5).toInt() == 1},
                  q.value(6).toString()};
    q.finish();
    return h;
}

Refusal unauthorized(const QString &why)
{
    return Refusal(401, why, {{"WWW-Authenticate", "Basic realm=\"orvel\""}});
}

Refusal locked(int seconds)
{
    // The message rounds the wait up to whole minutes while Retry-After keeps the seconds: 61
    // seconds reads as 2 minutes.
    return Refusal(429,
                    QStringLiteral("Çok sayıda hatalı giriş denemesi; %1 dakika sonra tekrar deneyin")
                        .arg((seconds + 59) / 60),
                    {{"Retry-After", std::to_string(seconds)}});
}

std::pair<std::string, std::string> sessionHeader(const std::string &id, std::chrono::minutes idle)
{
    // The expiry is sent in milliseconds: an idle time of 30 minutes gives
    // dssessionexpires=1800000.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(idle).count();
    return {"Pragma", "dssession=" + id + ",dssessionexpires=" + std::to_string(ms)};
}

bool rightPassword(const std::optional<Hesap> &hesap, const QString &adi, const QString &sifre)
{
    // With no account, the empty hash makes passwordMatches false, so the && stops before hesap is
    // dereferenced. The name comparison also means the workstation login needs the name of that
    // workstation's own user.
    return passwordMatches(hesap ? hesap->ozet : QString(), sifre) && hesap->kim.adi == adi;
}

}  // namespace

std::string sessionOfPragma(const std::string &pragma)
{
    std::size_t i = 0;
    while (i < pragma.size()) {
        std::size_t end = pragma.find(',', i);
        if (end == std::string::npos)
            end = pragma.size();
        std::string item = pragma.substr(i, end - i);
        const auto first = item.find_first_not_of(' ');
        item = first == std::string::npos ? std::string() : item.substr(first);
        // Leading spaces were dropped above and trailing ones are cut here: " dssession=abc ,x"
        // yields "abc".
        if (item.rfind("dssession=", 0) == 0)
            return item.substr(10, item.find_last_not_of(' ') + 1 - 10);
        i = end + 1;
    }
    return {};
}

std::optional<std::pair<QString, QString>> basicCredentials(const std::string &authorization)
{
    const std::string scheme = "Basic ";
    // A header of exactly "Basic " with nothing after it is refused, as is any other scheme.
    if (authorization.size() <= scheme.size() || authorization.compare(0, scheme.size(), scheme) != 0)
        return std::nullopt;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(authorization.substr(scheme.size())).trimmed(),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray &text = decoded.decoded;
    // The text is split at the first colon, so the password may contain colons but the name may
    // not.
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    return std::make_pair(QString::fromUtf8(text.left(colon)), QString::fromUtf8(text.mid(colon + 1)));
}

Admission admit(Db &db, std::chrono::minutes idle, const wire::Method &method, const std::vector<QJsonValue> &args,
                const CallHeaders &headers, const QString &peer)
{
    const std::string session = sessionOfPragma(headers.pragma);
    if (!session.empty()) {
        // A session whose user row has since gone falls through to the credentials below.
        if (const auto sirano = sessionUser(db, session, idle)) {
            const auto hesap = hesapOku(db.run(KULLANICI_SQL "kullanici u WHERE u.sirano = ?", {*sirano}));
            if (hesap)
                return {hesap->kim, {sessionHeader(session, idle)}};
        }
    }
    const auto credentials = basicCredentials(headers.authorization);
    if (!credentials)
        throw unauthorized(session.empty() ? QStringLiteral("Oturum açılmamış: kullanıcı adı ve şifre gerekli")
                                           : QStringLiteral("Oturumun süresi doldu; yeniden giriş yapın"));
    const auto &[adi, sifre] = *credentials;
    // The login names a workstation: the credentials are checked against its user.
    const bool login = std::string_view(method.name) == "BuyukGetir";
    const std::optional<Hesap> hesap =
        login ? hesapOku(db.run(KULLANICI_SQL "istasyon i JOIN kullanici u ON u.sirano = i.kullanici "
                                              "WHERE i.bilgisayarid = ?",
                                {args.at(0).toString()}))
              : hesapOku(db.run(KULLANICI_SQL "kullanici u WHERE u.adi = ?", {adi}));
    if (login && !hesap)
        return {};  // bound to nobody: the access request form follows, nothing is revealed
    // When the account is found, the attempt is counted under the stored name, so a workstation
    // login is charged to that workstation's user; an unknown name is counted as typed.
    LoginAttempt attempt(db, hesap ? hesap->kim.adi : adi, peer, QStringLiteral("uzak çağrı"));
    if (attempt.waitSeconds() > 0)
        throw locked(attempt.waitSeconds());
    if (!rightPassword(hesap, adi, sifre)) {
        if (const int lock = attempt.failed())
            throw locked(lock);
        throw unauthorized(QStringLiteral("Kullanıcı adı ya da şifre hatalı"));
    }
    attempt.succeeded();
    if (!hesap->kim.aktif) {
        if (login)
            return {hesap->kim, {}};  // the record says AKTIF 0; no session
        throw unauthorized(QStringLiteral("Kullanıcı aktif değil"));
    }
    return {hesap->kim, {sessionHeader(openSession(db, hesap->kim.sirano, idle), idle)}};
}

}  // namespace orvel::server
