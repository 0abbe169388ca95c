// Who may call what: every remote method against callers who may not touch the
// demo dealer's account (no login, another dealer, a salesperson of another
// salesperson's customers) and one who may (the representative
// administrator); sessions, their end, and the lock-out of guessed passwords.
#include <QDate>
#include <QJsonDocument>
#include <QSqlQuery>
#include <atomic>
#include <httplib.h>
#include <map>
#include <set>
#include <thread>

#include "server/auth/passwords.h"
#include "server/store/db.h"
#include "server/store/users.h"
#include "server_fixture.h"
#include "support/server_database.h"
#include "wire/method_catalogue.h"

using namespace orvel::test;

namespace {

// Prefix of every remote call's path; each call appends the method name and then "%22/", so a full
// path is kBase + name + "%22/".
const std::string kBase = "/datasnap/rest/TServerMethods1/%22";

// Builds an HTTP Basic Authorization value by Base64-encoding the UTF-8 name and password joined
// by a colon; for example, name BAYI2 and password 1234 encode the text "BAYI2:1234". Case is kept
// as typed, which is what lets the lower-case name case be refused.
std::string basic(const QString &name, const QString &password)
{
    return "Basic " + (name.toUtf8() + ':' + password.toUtf8()).toBase64().toStdString();
}

// Wraps the positional arguments as {"_parameters": [...]} in compact JSON, the body every call in
// these tests sends.
std::string body(const QJsonArray &params)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("_parameters"), params}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// What the demo dealer DEMO (account 1, salesperson 1) owns, read from the store.
struct Target {
    // account stays 1, the demo dealer. The other ids start at 0 and are filled by Auth::target(),
    // and the main test requires them to be positive before any call.
    int account = 1, order = 0, orderLine = 0, basketLine = 0, movement = 0, cardPayment = 0;
};

// A caller and what each method answers him: '1' 401, '3' 403, 'A' admitted
// (200, or 500 when a rule of the method refuses the values).
struct Caller {
    // Also picks the session: with a name, that user's session header is sent; with nullptr no
    // header is sent at all.
    const char *name;         // nullptr: no login at all
    const char *workstation;  // his record comes from here
};

// Arguments as tokens: R the caller's record working for account 1, C account
// 1, O/L/B/H/P an order, order line, basket line, movement (invoice) and card
// payment of account 1, U the caller's user number, W the dealer's
// workstation, D a date; anything else is a JSON literal.
struct MethodCase {
    // One method may appear in several rows, as RaporGetir does; the coverage check only needs
    // each catalogue name at least once.
    const char *method;
    // Expanded in order by Auth::params into the JSON parameter array.
    std::vector<const char *> args;
    // expected[who] is read with the index into kCallers, so each string holds exactly four
    // characters in kCallers order; for example, "133A" means 401 with no login, 403 for the other
    // dealer and for the salesperson, and admitted for the administrator.
    const char *expected;  // no login, another dealer, another salesperson, administrator
};

// clang-format off
const MethodCase kCases[] = {
    {"AcilisEkranlarVer2", {}, "1AAA"},
    {"AcilisReklamAdet", {}, "1AAA"},
    {"AcilisREklamVer", {"0"}, "1AAA"},
    {"BakiyeDegistir", {"R", "1", "0", "L", "1.0", "1.0", "\"\""}, "133A"},
    {"BakiyeDuzenle", {"R", "1", "0", "L", "1.0", "0.5", "\"\""}, "133A"},
    {"BakiyeFiyatDegistir", {"R", "1", "0", "L", "1.0", "1.0", "\"\"", "10.0", "0.0"}, "133A"},
    {"BakiyelerVer2", {"C"}, "133A"},
    {"BalonGetir", {"R"}, "133A"},
    {"BannerResimVer", {}, "1AAA"},
    {"BannerResimVer2", {}, "1AAA"},
    {"BannerResimVer3", {}, "1AAA"},
    {"BuyukGetir", {"W"}, "1333"},
    {"CariAra", {"R", "\"\""}, "133A"},
    {"CariEkstreVer", {"C"}, "133A"},
    {"CariSepetVer", {"R", "1"}, "133A"},
    {"CariVadeGunGecmismiBul", {"C"}, "133A"},
    {"FaturaAltGetir", {"H"}, "133A"},
    {"FaturaGetir", {"C", "H"}, "133A"},
    {"KampanyaliVer2", {"C", "5"}, "133A"},
    {"KargolarVer", {"1"}, "1AAA"},
    {"KargoVer", {}, "1AAA"},
    {"KayanYaziGetir", {}, "1AAA"},
    {"MailGonserCari", {"W", "\"Şifre Değiştirme İsteği\"", "\"F\"", "\"A\"", "\"\"", "\"I\"", "\"S\"", "\"T\"", "\"\"",
                        "\"\"", "\"\"", "\"Y\"", "\"DEMO\"", "\"YENI\"", "\"m@x.tr\"", "\"\""}, "1333"},
    {"MailGonserCariNormal", {"W", "\"Konu\"", "\"F\"", "\"A\"", "\"\"", "\"I\"", "\"S\"", "\"T\"", "\"\"", "\"\"",
                              "\"\"", "\"Y\"", "\"DEMO\"", "\"\"", "\"m@x.tr\"", "\"\"", "\"ileti\""}, "1333"},
    {"MobilCariBilgisiGetir", {"C", "\"\""}, "133A"},
    {"OncekiSiparisler", {"C"}, "133A"},
    {"RaporAlinanSiparisler", {"R", "D", "D"}, "133A"},
    {"RaporEnCokSatilanStoklar", {"R", "D", "D"}, "133A"},
    {"RaporGetir", {"6", "6", "0", "C", "\".\"", "D", "D"}, "133A"},
    {"RaporGetir", {"6", "6", "0", "0", "\".\"", "D", "D"}, "133A"},  // every account's receivables
    {"ResimVer5", {"1"}, "1AAA"},
    {"SAnalPosPdfVer", {"P"}, "133A"},
    {"SanalposSiranoVer", {"H"}, "133A"},
    {"SepetEkle2", {"R", "C", "1", "\"\"", "\"\"", "1.0", "20.0", "0.0", "0.0", "U", "0", "0.0", "0.0", "0.0"}, "133A"},
    {"SepetGuncelle2", {"R", "C", "1", "\"\"", "\"\"", "2.0", "20.0", "0.0", "0.0", "U", "B", "0.0", "0.0", "0.0"},
     "133A"},
    {"SepetSatirSil", {"R", "B", "\"\""}, "133A"},
    {"SepetSayisi", {"R"}, "133A"},
    {"SepetSecimGuncelle", {"B", "1"}, "133A"},
    {"SepetVer2", {"C"}, "133A"},
    {"SiparisAyrintisi2", {"0", "O"}, "133A"},
    {"SiparisAytintisiDip", {"0", "O"}, "133A"},
    {"SiparisKaydet", {"R", "C", "1", "1", "\"\"", "U", "0"}, "133A"},
    {"StokAraGetirOrvelOto", {"\"FREN\"", "R"}, "133A"},
    {"StokHareketVer", {"C", "1"}, "133A"},
    {"Tahsilat", {"H"}, "133A"},
    {"TeslimVer", {}, "1AAA"},
    {"TumSiparislerVer", {"C", "0"}, "133A"},
    {"TusSonuclariVer", {"R"}, "133A"},
    {"YenilerVer2", {"C"}, "133A"},
    {"SepetHepsiniSil", {"R"}, "133A"},  // last: the administrator empties the dealer's basket
};
// clang-format on

const Caller kCallers[] = {
    {nullptr, nullptr}, {"BAYI2", "DEMO-BAYI2"}, {"SATICI2", "DEMO-SATICI2"}, {"TEMSILCI", "DEMO-TEMSILCI"}};

// Returns the first column of the first row as an int, or 0 when there is no row. A NULL from MIN
// over no rows also converts to 0, so a missing row shows up as a 0 id.
int scalar(SunucuVeritabani &db, const char *sql)
{
    QSqlQuery q = db.calistir(QString::fromUtf8(sql));
    return q.next() ? q.value(0).toInt() : 0;
}

}  // namespace

// Fixture parameterised by the backend name, "sqlite" or "postgresql" as given in the
// instantiation at the end; server() comes from ServerTest.
class Auth : public ServerTest {
protected:
    // Takes from the running server's database the smallest id of each kind that belongs to
    // account 1. It joins through orders or account movements where the row itself has no account
    // column, and the movement must be one with invoice lines; a kind with no row stays 0.
    Target target()
    {
        SunucuVeritabani db(server().databaseUrl);
        Target t;
        t.order = scalar(db, "SELECT MIN(idno) FROM siparis WHERE carino = 1");
        t.orderLine = scalar(db, "SELECT MIN(l.stokhar_no) FROM siparis_satir l JOIN siparis o ON o.idno = l.idno "
                                 "WHERE o.carino = 1");
        t.basketLine = scalar(db, "SELECT MIN(sirano) FROM sepet WHERE carino = 1");
        t.movement = scalar(db, "SELECT MIN(idno) FROM cari_hareket WHERE carino = 1 AND idno IN "
                                "(SELECT idno FROM fatura_satir)");
        t.cardPayment = scalar(db, "SELECT MIN(p.sirano) FROM sanalpos p JOIN cari_hareket h ON h.idno = p.idno "
                                   "WHERE h.carino = 1");
        return t;
    }

    // Maps each token to a JSON value: R the edited record, C/O/L/B/H/P the Target ids, U the
    // caller's user number, W the fixed workstation and D today's date at midnight. Any other
    // token is parsed as a JSON literal wrapped in brackets, so "1.0" becomes a number and "\"\""
    // an empty string.
    QJsonArray params(const MethodCase &c, const Target &t, const QJsonObject &record, int sirano)
    {
        QJsonArray a;
        for (const char *token : c.args) {
            const std::string s = token;
            if (s == "R")
                a << record;
            else if (s == "C")
                a << t.account;
            else if (s == "O")
                a << t.order;
            else if (s == "L")
                a << t.orderLine;
            else if (s == "B")
                a << t.basketLine;
            else if (s == "H")
                a << t.movement;
            else if (s == "P")
                a << t.cardPayment;
            else if (s == "U")
                a << sirano;
            else if (s == "W")
                a << QString::fromLatin1(kWorkstation);
            else if (s == "D")
                a << QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00.000"));
            else
                a << QJsonDocument::fromJson("[" + QByteArray(token) + "]").array().at(0);
        }
        return a;
    }
};

// First checks that kCases covers the catalogue, then sends every case as each caller and compares
// the status with that caller's character.
TEST_P(Auth, EveryMethodAnswersOnlyWhomItMay)
{
    std::set<std::string> covered;
    for (const MethodCase &c : kCases)
        covered.insert(c.method);
    // A catalogue method without a row fails here, so a new remote method needs its row in kCases.
    for (const orvel::wire::Method &m : orvel::wire::catalogue())
        EXPECT_TRUE(covered.count(m.name)) << m.name << " has no case";

    // Ids are resolved once before any call. SepetHepsiniSil is the last row and the administrator
    // the last caller, so the basket line B still exists for every earlier call.
    const Target t = target();
    // A positive id makes each token point at a real row of account 1.
    ASSERT_GT(t.order, 0);
    ASSERT_GT(t.orderLine, 0);
    ASSERT_GT(t.basketLine, 0);
    ASSERT_GT(t.movement, 0);
    ASSERT_GT(t.cardPayment, 0);
    // The callers in turn, the one who may last, so that what he changes
    // cannot hide a refusal of the others.
    for (std::size_t who = 0; who < std::size(kCallers); ++who) {
        const Caller &caller = kCallers[who];
        // Nobody sends the dealer's own record, as one who found it would.
        QJsonObject record = server().session(QString::fromLatin1(caller.name ? caller.workstation : kWorkstation));
        QJsonObject fields = record.value(QStringLiteral("fields")).toObject();
        // FSirano is the user number that replaces the U token; it must be positive for the basket
        // and order calls to name a user.
        const int sirano = fields.value(QStringLiteral("FSirano")).toInt();
        ASSERT_GT(sirano, 0);
        fields[QStringLiteral("FCARINO")] = t.account;  // working for the dealer's account
        // Writes the edited fields back, since value() handed out a separate object and the change
        // would otherwise not reach the record.
        record[QStringLiteral("fields")] = fields;
        // Opened once per caller and reused for all cases; it is empty for the caller without
        // login, who sends no headers.
        const std::string pragma = caller.name ? server().sessionHeader(QString::fromLatin1(caller.name)) : "";
        for (const MethodCase &c : kCases) {
            SCOPED_TRACE(std::string(c.method) + " as " + (caller.name ? caller.name : "nobody"));
            const ServerProcess::Headers headers =
                caller.name ? ServerProcess::Headers{{"Pragma", pragma}} : ServerProcess::Headers{};
            const Answer a = server().bare(kBase + c.method + "%22/", body(params(c, t, record, sirano)), headers);
            // '1' requires 401 and '3' requires 403; any other character accepts 200 or 500,
            // because an admitted call may still be refused by the method's own rules.
            switch (c.expected[who]) {
            case '1': EXPECT_EQ(a.status, 401) << a.error().toStdString(); break;
            case '3': EXPECT_EQ(a.status, 403) << a.error().toStdString(); break;
            default:
                EXPECT_TRUE(a.status == 200 || a.status == 500) << a.status << " " << a.error().toStdString();
            }
            // Every non-200 answer, a 500 included, must carry an error text.
            if (a.status != 200)
                EXPECT_FALSE(a.error().isEmpty());
        }
    }
}

// A salesperson acts for the customers of his own salesperson number.
TEST_P(Auth, SalespersonServesHisOwnCustomers)
{
    SunucuVeritabani db(server().databaseUrl);
    // The lowest customer of salesperson 2 is served for each method, while account 1, which
    // belongs to salesperson 1, is refused with 403.
    const int own = scalar(db, "SELECT MIN(carino) FROM cari WHERE saticino = 2");
    ASSERT_GT(own, 0);
    for (const char *method : {"CariEkstreVer", "OncekiSiparisler", "BakiyelerVer2"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(server().callAs(QStringLiteral("SATICI2"), QString::fromLatin1(method), {own}).status, 200);
        EXPECT_EQ(server().callAs(QStringLiteral("SATICI2"), QString::fromLatin1(method), {1}).status, 403);
    }
    // CariAra with his own workstation record and an empty search text must succeed.
    const Answer list = server().callAs(QStringLiteral("SATICI2"), QStringLiteral("CariAra"),
                                        {server().session(QStringLiteral("DEMO-SATICI2")), ""});
    EXPECT_EQ(list.status, 200);
}

// The record must name the caller; its password field is never read nor sent.
TEST_P(Auth, RecordNamesTheCallerAndCarriesNoPassword)
{
    const QJsonObject own = server().session();
    const QJsonObject other = server().session(QStringLiteral("DEMO-BAYI2"));
    // The dealer's own session record already arrives with an empty FSIFRE.
    EXPECT_EQ(own.value(QStringLiteral("fields")).toObject().value(QStringLiteral("FSIFRE")).toString(), QString());
    EXPECT_EQ(server().callAs(QStringLiteral("DEMO"), QStringLiteral("BalonGetir"), {own}).status, 200);
    // Sending another user's record under DEMO's login gives 403 with the checked message text.
    const Answer a = server().callAs(QStringLiteral("DEMO"), QStringLiteral("BalonGetir"), {other});
    EXPECT_EQ(a.status, 403);
    EXPECT_TRUE(a.error().contains(QStringLiteral("kullanıcısına ait değil"))) << a.error().toStdString();
    // With account 0 and the dealer's workstation this returns account 1's details, and the
    // password field is empty there too.
    const QJsonObject details = server().call(QStringLiteral("MobilCariBilgisiGetir"), {0, kWorkstation})
                                    .result()
                                    .at(0)
                                    .toObject()
                                    .value(QStringLiteral("fields"))
                                    .toObject();
    EXPECT_EQ(details.value(QStringLiteral("FCARINO")).toInt(), 1);
    EXPECT_EQ(details.value(QStringLiteral("FSIFRE")).toString(), QString());
    SunucuVeritabani db(server().databaseUrl);
    // Every stored password must be an Argon2id hash text, and at least five users must exist.
    QSqlQuery q = db.calistir(QStringLiteral("SELECT sifre FROM kullanici"));
    int users = 0;
    while (q.next()) {
        ++users;
        EXPECT_TRUE(q.value(0).toString().startsWith(QLatin1String("$argon2id$"))) << q.value(0).toString().toStdString();
    }
    EXPECT_GE(users, 5);
}

// The login call: a session for the right pair, the empty record for a
// workstation bound to nobody whatever the credentials, 401 otherwise.
TEST_P(Auth, LoginOpensASessionThatEveryServerCallAccepts)
{
    // BuyukGetir with a workstation name serves as the login call.
    const std::string login = kBase + "BuyukGetir%22/";
    ServerProcess::Headers answer;
    const Answer ok = server().bare(login, body({"DEMO-BAYI2"}), {{"Authorization", basic("BAYI2", "1234")}}, &answer);
    ASSERT_EQ(ok.status, 200) << ok.error().toStdString();
    std::string pragma;
    for (const auto &[k, v] : answer)
        if (k == "Pragma")
            pragma = v;
    ASSERT_EQ(pragma.rfind("dssession=", 0), 0u) << pragma;
    EXPECT_NE(pragma.find(",dssessionexpires=3600000"), std::string::npos) << pragma;
    // The id is the text after "dssession=", which is 10 characters, up to the first comma;
    // "dssession=abc,dssessionexpires=..." gives "abc".
    const std::string id = pragma.substr(10, pragma.find(',') - 10);
    EXPECT_GE(id.size(), 22u);  // 128 random bits at least
    // The bare id is accepted as a session, and the same id with one character appended is refused
    // with 401.
    EXPECT_EQ(server().bare(kBase + "SepetVer2%22/", body({3}), {{"Pragma", "dssession=" + id}}).status, 200);
    EXPECT_EQ(server().bare(kBase + "SepetVer2%22/", body({3}), {{"Pragma", "dssession=" + id + "x"}}).status, 401);

    const struct {
        const char *name, *workstation, *user, *password;
        int status;
        bool known;
    } cases[] = {
        {"unbound workstation, any credentials", "PC-NOBODY", "X", "Y", 200, false},
        {"wrong password", "DEMO-BAYI2", "BAYI2", "4321", 401, false},
        {"another user's name", "DEMO-BAYI2", "DEMO", "1234", 401, false},
        {"lower case is another password", "DEMO-BAYI2", "bayi2", "1234", 401, false},
        {"no credentials", "DEMO-BAYI2", nullptr, nullptr, 401, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess::Headers h;
        if (c.user)
            h.emplace_back("Authorization", basic(QString::fromUtf8(c.user), QString::fromUtf8(c.password)));
        ServerProcess::Headers got;
        // Each case sends the login call with its workstation and, where a user is set, Basic
        // credentials.
        const Answer a = server().bare(login, body({c.workstation}), h, &got);
        EXPECT_EQ(a.status, c.status) << a.error().toStdString();
        // The unbound workstation's record must come back with FVarmi false.
        if (c.status == 200)
            EXPECT_FALSE(a.result().at(0).toObject().value(QStringLiteral("fields")).toObject()
                             .value(QStringLiteral("FVarmi")).toBool());
        // Exactly the 401 answers, and no others, must carry the Basic challenge with realm
        // "orvel".
        bool challenged = false;
        for (const auto &[k, v] : got)
            challenged |= k == "WWW-Authenticate" && v == "Basic realm=\"orvel\"";
        EXPECT_EQ(challenged, c.status == 401);
    }
    server().session(QStringLiteral("DEMO-BAYI2"));  // a right login clears the failures counted above
}

// A session ends when unused too long, when its user is deactivated and when
// his password changes; the new password opens a new one.
TEST_P(Auth, SessionsEnd)
{
    // The store is opened directly to add a user and then change his session and user rows without
    // the server's help.
    orvel::server::Db store(orvel::server::DbLocation{server().databaseUrl});
    orvel::server::YeniKullanici k;
    // The name differs per backend parameter, so the two instantiations add different users.
    k.adi = QStringLiteral("OTURUM%1").arg(GetParam() == "postgresql" ? 2 : 1);
    k.sifre = QStringLiteral("ESKI");
    k.carino = 3;
    // Returns the new user's number, used below as kullanici.sirano and oturum.kullanici.
    const int no = orvel::server::kullaniciEkle(store, k);
    auto opened = [&](const char *password) { return server().sessionHeader(k.adi, QString::fromLatin1(password)); };
    auto works = [&](const std::string &pragma) {
        return server().bare(kBase + "SepetVer2%22/", body({3}), {{"Pragma", pragma}}).status == 200;
    };
    const std::string first = opened("ESKI");
    ASSERT_TRUE(works(first));
    // Moving the session's last use far into the past must end it.
    store.run("UPDATE oturum SET son = '2001-01-01 00:00:00.000' WHERE kullanici = ?", {no});
    EXPECT_FALSE(works(first)) << "an hour unused";

    // The ended session does not stop Basic credentials from working on their own.
    const Answer fresh = server().bare(kBase + "SepetVer2%22/", body({3}), {{"Authorization", basic(k.adi, "ESKI")}});
    EXPECT_EQ(fresh.status, 200);
    std::string second;
    ServerProcess::Headers got;
    server().bare(kBase + "KargoVer%22/", "", {{"Authorization", basic(k.adi, "ESKI")}}, &got);
    for (const auto &[key, v] : got)
        if (key == "Pragma")
            second = v.substr(0, v.find(','));
    ASSERT_TRUE(works(second));
    // Deactivation refuses the session only while it lasts; reactivating the user makes the same
    // session work again.
    store.run("UPDATE kullanici SET aktif = 0 WHERE sirano = ?", {no});
    EXPECT_FALSE(works(second)) << "deactivated";
    store.run("UPDATE kullanici SET aktif = 1 WHERE sirano = ?", {no});
    EXPECT_TRUE(works(second)) << "active again";
    // Storing a new hash ends the session, and the old password then gets 401.
    orvel::server::setPasswordHash(store, no, orvel::server::hashPassword(QStringLiteral("yeni")));
    EXPECT_FALSE(works(second)) << "password changed";
    EXPECT_EQ(server().bare(kBase + "KargoVer%22/", "", {{"Authorization", basic(k.adi, "ESKI")}}).status, 401);
    EXPECT_EQ(server().bare(kBase + "KargoVer%22/", "", {{"Authorization", basic(k.adi, "YENI")}}).status, 200);
}

// Guessing: five failures lock the name for a quarter of an hour, concurrent
// attempts included, and the lock is written to the audit log once.
TEST_P(Auth, GuessesAreLockedOutEvenWhenConcurrent)
{
    orvel::server::Db store(orvel::server::DbLocation{server().databaseUrl});
    orvel::server::YeniKullanici k;
    k.adi = QStringLiteral("KILIT%1").arg(GetParam() == "postgresql" ? 2 : 1);
    k.sifre = QStringLiteral("DOGRU");
    k.carino = 3;
    orvel::server::kullaniciEkle(store, k);
    std::atomic<int> unauthorized{0}, locked{0}, other{0};
    std::vector<std::thread> threads;
    // Twelve threads each send one different wrong password for the same name at once.
    for (int i = 0; i < 12; ++i)
        threads.emplace_back([&, i] {
            const Answer a = server().bare(kBase + "KargoVer%22/", "",
                                           {{"Authorization", basic(k.adi, QStringLiteral("YANLIS%1").arg(i))}});
            (a.status == 401 ? unauthorized : a.status == 429 ? locked : other)++;
        });
    for (std::thread &t : threads)
        t.join();
    // Every answer must be 401 or 429; at most five are checked as wrong passwords and at least
    // seven are locked, and 5 + 7 makes the twelve.
    EXPECT_EQ(other, 0);
    EXPECT_LE(unauthorized + 0, 5) << "no more than five guesses were checked";
    EXPECT_GE(locked + 0, 7);
    ServerProcess::Headers got;
    const Answer right = server().bare(kBase + "KargoVer%22/", "", {{"Authorization", basic(k.adi, "DOGRU")}}, &got);
    EXPECT_EQ(right.status, 429) << "the right password waits for the lock too";
    // The message must mention the 15-minute wait.
    EXPECT_TRUE(right.error().contains(QStringLiteral("15 dakika"))) << right.error().toStdString();
    bool retry = false;
    // A quarter hour is 900 seconds; Retry-After must lie in 801..901, which allows for time
    // already spent and for rounding up.
    for (const auto &[key, v] : got)
        retry |= key == "Retry-After" && std::stoi(v) > 800 && std::stoi(v) <= 901;
    EXPECT_TRUE(retry);
    // Exactly one lock record is logged for this name, however many threads ran into the lock.
    QSqlQuery &q = store.run("SELECT COUNT(*) FROM kayit WHERE kullanici = ? AND islem = 'Giriş kilitlendi'", {k.adi});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    // Releases the query's result set while the store is still open.
    q.finish();
}

// Free text from the wire is held to its declared size, and nothing is stored.
TEST_P(Auth, OrderNoteLongerThanItsColumnIsRefused)
{
    const QJsonObject dealer = server().session();
    const int sirano = dealer.value(QStringLiteral("fields")).toObject().value(QStringLiteral("FSirano")).toInt();
    // Puts one line in the basket so SiparisKaydet has something to save.
    ASSERT_EQ(server().call(QStringLiteral("SepetEkle2"),
                            {dealer, 1, 2, "", "", 1.0, 20.0, 0.0, 0.0, sirano, 0, 0.0, 0.0, 0.0})
                  .status,
              200);
    const int before = server().table(QStringLiteral("OncekiSiparisler"), {1}).rows();
    // 251 copies of 'Ş' are 502 UTF-8 bytes. Refusing 251 while 250 copies (500 bytes) pass below
    // shows that the limit counts characters, not bytes.
    const Answer a =
        server().call(QStringLiteral("SiparisKaydet"), {dealer, 1, 1, 1, QString(251, u'Ş'), sirano, 0});
    EXPECT_EQ(a.status, 400);
    EXPECT_TRUE(a.error().contains(QStringLiteral("250"))) << a.error().toStdString();
    // After the refusal no order is added and the basket still holds its line.
    EXPECT_EQ(server().table(QStringLiteral("OncekiSiparisler"), {1}).rows(), before);
    EXPECT_GT(server().table(QStringLiteral("SepetVer2"), {1}).rows(), 0) << "the basket is untouched";
    EXPECT_EQ(server().call(QStringLiteral("SiparisKaydet"), {dealer, 1, 1, 1, QString(250, u'Ş'), sirano, 0}).status,
              200);
}

// Runs every Auth test once per backend, and backendName names each instance.
INSTANTIATE_TEST_SUITE_P(Backends, Auth, ::testing::Values("sqlite", "postgresql"), backendName);
