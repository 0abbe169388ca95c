// The wire as other clients of the protocol send it, and robustness against
// bad requests: the server answers with JSON errors and stays up.
#include <QJsonDocument>
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server_fixture.h"
#include "wire/method_catalogue.h"

using namespace orvel::test;

namespace {
// Every remote call goes under this path; the method name follows, either quoted as %22name%22 or
// bare.
const std::string kBase = "/datasnap/rest/TServerMethods1/";

// One request and what its answer must show: check is 'table', 'known' or 'unknown', 'error', or
// else a piece of text the error must contain, as the loop below reads it.
struct WireCase {
    const char *name;
    const char *http;
    std::string path;
    std::string body;
    int status;
    const char *check;  // what the answer must show
};
}  // namespace

// ServerTest supplies server() and takes the backend name as its parameter.
class Protocol : public ServerTest {};

TEST_P(Protocol, RequestFormsAndErrors)
{
    // The DEMO-TEMSILCI session as compact JSON, spliced into the bodies of the two
    // RaporAlinanSiparisler cases.
    const std::string session =
        QJsonDocument(server().session(QStringLiteral("DEMO-TEMSILCI"))).toJson(QJsonDocument::Compact).toStdString();
    // The first cases are accepted request forms, the rest bad inputs whose expected error text
    // names what was refused, e.g. 4294967296 is 2^32, beyond any Int32.
    const WireCase cases[] = {
        {"quoted name, _parameters", "POST", kBase + "%22KargolarVer%22/", R"({"_parameters":[1]})", 200, "table"},
        {"no inputs, empty body", "POST", kBase + "%22KargoVer%22/", "", 200, "table"},
        {"unquoted name under GET", "GET", kBase + "KargoVer/", "", 200, "table"},
        {"input as URL segment", "GET", kBase + "%22KargolarVer%22/2", "", 200, "table"},
        {"bare body for the one input", "POST", kBase + "%22KargolarVer%22/", "2", 200, "table"},
        {"segment then bare body", "POST", kBase + "%22SiparisAyrintisi2%22/0/", "1", 200, "table"},
        {"text as bare string body", "POST", kBase + "%22BuyukGetir%22/", "\"TEST-WS-1\"", 200, "known"},
        {"percent-encoded segment", "GET", kBase + "%22BuyukGetir%22/TEST%2DWS%2D1", "", 200, "known"},
        {"// is an empty text", "GET", kBase + "%22BuyukGetir%22//", "", 200, "unknown"},
        // A null record is read, then refused: it names nobody.
        {"null object read", "POST", kBase + "%22StokAraGetirOrvelOto%22/", R"({"_parameters":["FREN",null]})", 403,
         "kullanıcısına ait değil"},
        {"date as day number", "POST", kBase + "%22RaporAlinanSiparisler%22/",
         "{\"_parameters\":[" + session + ",45000,60000]}", 200, "table"},
        {"inputs missing", "POST", kBase + "%22SepetSecimGuncelle%22/", "", 400, "error"},
        {"unquoted name under POST is update...", "POST", kBase + "KargoVer/", "{}", 404, "updateKargoVer"},
        {"unknown method", "POST", kBase + "%22YokBoyle%22/", R"({"_parameters":[]})", 404, "YokBoyle"},
        {"unknown class", "POST", "/datasnap/rest/TBaskaSinif/%22KargoVer%22/", "", 404, "TBaskaSinif"},
        {"body not JSON", "POST", kBase + "%22KargolarVer%22/", "{\"_parameters\":[1", 400, "JSON"},
        {"too many inputs", "POST", kBase + "%22KargolarVer%22/", R"({"_parameters":[1,2]})", 400, "parametre"},
        {"too few inputs", "POST", kBase + "%22FaturaGetir%22/", R"({"_parameters":[1]})", 400, "parametre"},
        {"text for Int32", "POST", kBase + "%22KargolarVer%22/", R"({"_parameters":["1"]})", 400, "Int32"},
        {"fraction for Int32", "POST", kBase + "%22KargolarVer%22/", R"({"_parameters":[1.5]})", 400, "Int32"},
        {"Int32 out of range", "POST", kBase + "%22KargolarVer%22/", R"({"_parameters":[4294967296]})", 400, "Int32"},
        {"object of another class", "POST", kBase + "%22BalonGetir%22/",
         R"({"_parameters":[{"type":"baglantiu.TTusSonuclari","id":1,"fields":{}}]})", 400, "TSonucBilgisi"},
        {"object field of the wrong kind", "POST", kBase + "%22BalonGetir%22/",
         R"({"_parameters":[{"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FSirano":"x"}}]})", 400, "FSirano"},
        {"bad date text", "POST", kBase + "%22RaporAlinanSiparisler%22/",
         "{\"_parameters\":[" + session + ",\"dün\",\"bugün\"]}", 400, "tarih"},
        {"rule error inside a handler", "POST", kBase + "%22SepetSecimGuncelle%22/", R"({"_parameters":[999999,1]})",
         500, "bulunamadı"},
    };
    for (const WireCase &c : cases) {
        // SCOPED_TRACE tags every failure in this iteration with the case name, since all cases
        // share the same expectations.
        SCOPED_TRACE(c.name);
        const Answer a = server().raw(c.http, c.path, c.body);
        EXPECT_EQ(a.status, c.status) << a.error().toStdString();
        const std::string check = c.check;
        if (check == "table") {
            // A table answer must carry its table in the last element of the result array.
            EXPECT_TRUE(a.result().last().toObject().contains(QStringLiteral("table")));
        } else if (check == "known" || check == "unknown") {
            const QJsonObject f = a.result().at(0).toObject().value(QStringLiteral("fields")).toObject();
            // '//' passes an empty text, expected to give FVarmi false, while the known number
            // gives true.
            EXPECT_EQ(f.value(QStringLiteral("FVarmi")).toBool(), check == "known");
        } else if (check == "error") {
            EXPECT_FALSE(a.error().isEmpty());
        } else {
            // Any other check is a piece of the error message; fromUtf8 keeps Turkish letters such
            // as ı intact in the comparison.
            EXPECT_TRUE(a.error().contains(QString::fromUtf8(c.check))) << a.error().toStdString();
        }
    }
}

// Every method of the shared catalogue is published: with inputs of the right
// kinds it answers 200, or 500 when a rule refuses the values (403 when the
// dealer may not call it), never 404/400, and a 200 carries the outs and the
// result the catalogue declares.
TEST_P(Protocol, EveryCatalogueMethodIsAnswered)
{
    // Another dealer's record, so that what this changes stays off the demo dealer's account.
    const QJsonObject dealer = server().session(QStringLiteral("DEMO-BAYI2"));
    // One placeholder value per declared input kind, so the count and kinds match what the method
    // declares.
    for (const orvel::wire::Method &m : orvel::wire::catalogue()) {
        SCOPED_TRACE(m.name);
        QJsonArray params;
        for (const orvel::wire::Param &p : m.inputs) {
            switch (p.kind) {
            case orvel::wire::Kind::Text: params << ""; break;
            case orvel::wire::Kind::Int32:
            case orvel::wire::Kind::Int64: params << 1; break;
            case orvel::wire::Kind::Double: params << 1.0; break;
            case orvel::wire::Kind::Date: params << "2026-01-01 00:00:00.000"; break;
            case orvel::wire::Kind::Boolean: params << false; break;
            // Object inputs all get the DEMO-BAYI2 session, so any write lands on that dealer.
            case orvel::wire::Kind::Object: params << dealer; break;
            default: params << QJsonValue(); break;
            }
        }
        const Answer a = server().call(QString::fromLatin1(m.name), params);
        // 403 and 500 are accepted as well, since the placeholder values may be refused by a rule
        // or by the dealer's rights; 400 or 404 would mean the method or its inputs are not
        // published as the catalogue says.
        EXPECT_TRUE(a.status == 200 || a.status == 403 || a.status == 500)
            << a.status << " " << a.error().toStdString();
        if (a.status == 200) {
            // A 200 must carry as many values as the catalogue's resultCount declares for the
            // method.
            EXPECT_EQ(std::size_t(a.result().size()), m.resultCount());
        } else {
            EXPECT_FALSE(a.error().isEmpty());
        }
    }
}

TEST_P(Protocol, ResultOrderOutsThenReturn)
{
    // A stream: the out size first, then the bytes.
    const Answer pic = server().call(QStringLiteral("ResimVer5"), {1});
    // result[0] is the byte count and result[1] the bytes as an array; the two must agree, and
    // more than 100 bytes are required.
    ASSERT_EQ(pic.result().size(), 2);
    EXPECT_TRUE(pic.result().at(0).isDouble());
    EXPECT_EQ(pic.result().at(0).toInt(), pic.result().at(1).toArray().size());
    EXPECT_GT(pic.result().at(0).toInt(), 100);
    // No result and no outs: an empty array.
    const QJsonObject basket = server().table(QStringLiteral("SepetVer2"), {1}).json;
    // The basket table is column-wise: SIRANO is an array, and its first value names the line to
    // update.
    const int line = basket.value(QStringLiteral("SIRANO")).toArray().at(0).toInt();
    const Answer none = server().call(QStringLiteral("SepetSecimGuncelle"), {line, 1});
    EXPECT_EQ(none.status, 200);
    // The result key must be present even though its array is empty.
    EXPECT_TRUE(none.body.contains(QStringLiteral("result")));
    EXPECT_TRUE(none.result().isEmpty());
    // An item without a picture: size 0 and no bytes.
    const Answer empty = server().call(QStringLiteral("ResimVer5"), {3});
    EXPECT_EQ(empty.result().at(0).toInt(), 0);
    EXPECT_TRUE(empty.result().at(1).toArray().isEmpty());
}

TEST_P(Protocol, OversizedBodyGets413AndServerStaysUp)
{
    // 9u << 20 is 9 MiB of spaces; the test expects this to be over the server's body limit, then
    // checks with an ordinary call that the server still answers.
    const std::string big(9u << 20, ' ');
    const Answer a = server().raw("POST", kBase + "%22KargoVer%22/", big);
    EXPECT_EQ(a.status, 413);
    EXPECT_FALSE(a.error().isEmpty());
    EXPECT_EQ(server().call(QStringLiteral("KargoVer"), {}).status, 200);
}

TEST_P(Protocol, SlowClientDoesNotHoldOthersUp)
{
    // A client that sends half a request and waits.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(std::uint16_t(server().rpcPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    // Content-Length promises 100 body bytes but only '{' is sent, so the server is left waiting
    // on this connection for the other 99.
    const std::string half = "POST " + kBase + "%22KargoVer%22/ HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{";
    ASSERT_GT(::send(fd, half.data(), half.size(), 0), 0);
    // Five ordinary calls must get through while that connection stays half-read; the socket is
    // closed only afterwards.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(server().call(QStringLiteral("KargoVer"), {}).status, 200);
    ::close(fd);
}

TEST_P(Protocol, KeepAliveCarriesManyCalls)
{
    const auto cli = server().client(server().rpcPort);
    cli->set_keep_alive(true);
    cli->set_default_headers({{"Pragma", server().sessionHeader(QStringLiteral("DEMO"))}});
    for (int i = 0; i < 50; ++i) {
        auto r = cli->Post((kBase + "%22AcilisReklamAdet%22/").c_str(), "{\"_parameters\":[]}",
                          "text/plain;charset=UTF-8");
        // ASSERT stops at the first failed call, and << i reports which one it was.
        ASSERT_TRUE(r) << i;
        ASSERT_EQ(r->status, 200);
    }
}

// The whole suite runs once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Backends, Protocol, ::testing::Values("sqlite", "postgresql"), backendName);
