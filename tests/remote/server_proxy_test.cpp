// TServerMethods1Client against a real HTTP server: the wire form of calls, the
// kinds of results, and clean errors for every kind of bad answer.
#include "client/remote/server_proxy.h"
#include "support/scripted_server.h"
#include "wire/table_form.h"

#include <gtest/gtest.h>

#include <set>

using namespace orvel;

namespace {

// Tests run against a scripted local HTTP server whose answer for each method is whatever the test
// last set with cevap.
class ProxyTest : public ::testing::Test {
protected:
    // The server answers each method with the body the test put in `cevaplar`.
    ProxyTest()
        : sunucu([this](const AlinanIstek &i) {
              // cevaplar is read in the server's callback and written by cevap, so both sides take
              // kilit.
              std::lock_guard lock(kilit);
              auto it = cevaplar.find(i.metod);
              return it == cevaplar.end() ? DenemeSunucusu::Cevap{404, R"({"error":"no such method"})"} : it->second;
          })
    {
        b.setHostName("127.0.0.1");
        b.setPort(QString::number(sunucu.port()));
        b.Open();
    }

    // Replaces any earlier answer for the same method; the content type defaults to JSON.
    void cevap(const std::string &metod, int durum, std::string govde, std::string tur = "application/json")
    {
        std::lock_guard lock(kilit);
        cevaplar[metod] = {durum, std::move(govde), std::move(tur)};
    }
    // Needs at least one request to have been received by the server.
    AlinanIstek sonIstek() const { return sunucu.istekler().back(); }

    // kilit and cevaplar are declared before sunucu, so they are built before the server whose
    // callback uses them and destroyed after it.
    std::mutex kilit;
    std::map<std::string, DenemeSunucusu::Cevap> cevaplar;
    DenemeSunucusu sunucu;
    Connection b;
};

// Sample record used both as an object parameter and as an expected result.
TSonucBilgisi kayit()
{
    TSonucBilgisi k;
    k.setCARINO(1042);
    k.setADI("ahmet");
    k.setVarmi(true);
    return k;
}

}  // namespace

TEST_F(ProxyTest, RefusesAClosedConnection)
{
    Connection kapali;
    try {
        // The proxy refuses a Connection that was never opened, so the constructor throws and FAIL
        // is not reached.
        TServerMethods1Client p(kapali);
        FAIL();
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Connection cannot be nil.  Make sure the connection has been opened.");
    }
}

TEST_F(ProxyTest, ScalarCallHasTheProtocolsWireForm)
{
    cevap("CariVadeGunGecmismiBul", 200, R"({"result":["Vadesi geçmiş bakiye: 1.250,00 TL"]})");
    TServerMethods1Client p(b);
    EXPECT_EQ(p.CariVadeGunGecmismiBul(1042), QString::fromUtf8("Vadesi geçmiş bakiye: 1.250,00 TL"));
    const AlinanIstek istek = sonIstek();
    // The method name is quoted in the path, the parameters travel as a JSON array under
    // _parameters, and the body is sent as UTF-8 plain text while JSON is accepted.
    EXPECT_EQ(istek.yol, R"(/datasnap/rest/TServerMethods1/"CariVadeGunGecmismiBul"/)");
    EXPECT_EQ(istek.govde, R"({"_parameters":[1042]})");
    EXPECT_EQ(istek.icerikTuru, "text/plain;charset=UTF-8");
    EXPECT_EQ(istek.kabul, "application/json");

    // A call with no return value is answered with an empty result array.
    cevap("SepetSecimGuncelle", 200, R"({"result":[]})");
    p.SepetSecimGuncelle(77, 1);
    EXPECT_EQ(sonIstek().govde, R"({"_parameters":[77,1]})");
    cevap("SiparisKaydet", 200, R"({"result":[true]})");
    EXPECT_TRUE(p.SiparisKaydet(kayit(), 1042, 2, 1, "", 7, 3));
    // An object parameter is embedded in the array in the same JSON form wire::toObjectJson
    // produces, among the scalar parameters in call order.
    EXPECT_EQ(sonIstek().govde, R"({"_parameters":[)" + wire::toObjectJson(kayit()) + R"(,1042,2,1,"",7,3]})");
}

TEST_F(ProxyTest, ObjectResultsAndObjectParameters)
{
    TSonucBilgisi gelen = kayit();
    gelen.setMusteriTipi(3);
    cevap("BuyukGetir", 200, R"({"result":[)" + wire::toObjectJson(gelen) + "]}");
    TServerMethods1Client p(b);
    const std::optional<TSonucBilgisi> sonuc = p.BuyukGetir("WDWX12345");
    ASSERT_TRUE(sonuc.has_value());
    EXPECT_EQ(*sonuc, gelen);
    EXPECT_EQ(sonIstek().govde, R"({"_parameters":["WDWX12345"]})");

    // A null result becomes an empty optional rather than an error.
    cevap("BuyukGetir", 200, R"({"result":[null]})");
    EXPECT_FALSE(p.BuyukGetir("yok").has_value());

    // An absent object parameter travels as null; the caller's record is untouched.
    cevap("StokAraGetirOrvelOto", 200, R"({"result":[{"table":[]}]})");
    const TSonucBilgisi sbilgi = kayit();
    p.StokAraGetirOrvelOto("fren", std::nullopt);
    EXPECT_EQ(sonIstek().govde, R"({"_parameters":["fren",null]})");
    p.StokAraGetirOrvelOto("fren", sbilgi);
    EXPECT_EQ(sonIstek().govde, R"({"_parameters":["fren",)" + wire::toObjectJson(sbilgi) + "]}");
    // Passing the record must leave the caller's copy equal to a fresh kayit().
    EXPECT_EQ(sbilgi, kayit());

    cevap("AcilisEkranlarVer2", 200,
          R"({"result":[{"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[]}}]})");
    const auto liste = p.AcilisEkranlarVer2();
    ASSERT_TRUE(liste.has_value());
    EXPECT_TRUE(liste->Ekranlar().empty());
}

TEST_F(ProxyTest, TablesAndStreams)
{
    // A table arrives as a "table" list of column descriptors, each beginning with the column
    // name, followed by each column's values keyed by that name: here 3 columns of 2 rows, with
    // STOKADI null in the second row.
    cevap(
        "SepetVer2", 200,
        R"({"result":[{"table":[["SIRANO",6,0,0,0,4,0,0,true,false,0,false,false],["STOKADI",26,1,0,0,60,0,0,true,false,0,false,false],)"
        R"(["TARIH",11,2,0,0,0,0,0,true,false,0,false,false]],"SIRANO":[1,2],"STOKADI":["Fren balatası",null],)"
        R"("TARIH":["2026-01-05 10:00:00.000","2026-01-06 11:30:00.000"]}]})");
    TServerMethods1Client p(b);
    const wire::Table t = p.SepetVer2(1042);
    ASSERT_EQ(t.rowCount(), 2u);
    ASSERT_EQ(t.columnCount(), 3u);
    EXPECT_EQ(t.columns[1].textAt(0), "Fren balatası");
    EXPECT_TRUE(t.columns[1].isNull(1));
    EXPECT_EQ(t.columns[2].textAt(1), "2026-01-06 11:30:00.000");

    // A stream result is its length followed by the bytes as numbers; the length is written into
    // boy and the numbers become the bytes in order.
    cevap("ResimVer5", 200, R"({"result":[4,[255,216,255,217]]})");
    qint64 boy = -1;
    EXPECT_EQ(p.ResimVer5(1042, boy), QByteArray("\xff\xd8\xff\xd9", 4));
    EXPECT_EQ(boy, 4);
    EXPECT_EQ(sonIstek().govde, R"({"_parameters":[1042]})");

    // An empty stream gives an empty array and sets boy to 0.
    cevap("ResimVer5", 200, R"({"result":[0,[]]})");
    EXPECT_TRUE(p.ResimVer5(5, boy).isEmpty());
    EXPECT_EQ(boy, 0);

    cevap("RaporGetir", 200, R"({"result":[3,[37,80,68]]})");
    const QByteArray pdf = p.RaporGetir(1, 2, 3, 1042, QString::fromUtf8("İsmail"),
                                        QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                        QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59, 999)), boy);
    EXPECT_EQ(pdf, "%PD");
    // Date-times are sent as text with milliseconds, for example 23:59:59.999, and non-ASCII text
    // travels as UTF-8.
    EXPECT_EQ(sonIstek().govde,
              R"({"_parameters":[1,2,3,1042,"İsmail","2026-01-01 00:00:00.000","2026-01-31 23:59:59.999"]})");
}

TEST_F(ProxyTest, ServerErrorsRaiseTheServersText)
{
    TServerMethods1Client p(b);
    // The "error" field of a failing answer becomes the exception text word for word.
    cevap("KayanYaziGetir", 500, R"({"error":"veritabanı kilitli"})");
    try {
        p.KayanYaziGetir();
        FAIL();
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "veritabanı kilitli");
    }
    cevap("KayanYaziGetir", 404, R"({"error":"TServerMethods1.KayanYaziGetir not found"})");
    EXPECT_THROW(p.KayanYaziGetir(), ConnectionError);
}

TEST_F(ProxyTest, BadAnswersAreCleanErrorsThatSayWhatWasWrong)
{
    struct Case {
        int durum;
        const char *govde;
        const char *mentions;
    };
    // Each bad answer must throw with a message containing its mentions text, e.g. 4294967296 is
    // 2^32, outside Int32, so it is "out of range"; a truncated array, a wrong top-level key and
    // bytes that are not UTF-8 each need their own message.
    const Case cases[] = {
        {502, "Bad Gateway", "HTTP status 502"},
        {200, "<html><body>hata</body></html>", "Invalid answer to AcilisReklamAdet"},
        {200, "", "Invalid answer to AcilisReklamAdet"},
        {200, R"({"result":[7)", "Invalid answer to AcilisReklamAdet"},
        {200, R"({"result":[]})", "0 result values"},
        {200, R"({"result":[7,8]})", "more values"},
        {200, R"({"result":["7"]})", "expected Int32"},
        {200, R"({"result":[4294967296]})", "out of range"},
        {200, R"({"result":[null]})", "got null"},
        {200, R"({"sonuc":[7]})", "{\"result\":[...]}"},
        {200, "\xff\xfe{}", "Invalid answer"},
        {301, "", "HTTP status 301"},
    };
    TServerMethods1Client p(b);
    // One proxy is used for every case; each iteration only replaces the answer for
    // AcilisReklamAdet.
    for (const Case &c : cases) {
        cevap("AcilisReklamAdet", c.durum, c.govde);
        try {
            p.AcilisReklamAdet();
            ADD_FAILURE() << "accepted: " << c.govde;
        } catch (const std::exception &e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << c.govde << " -> " << e.what();
        }
    }
    // Results of the wrong shape for objects, tables and streams.
    const std::pair<const char *, const char *> digerleri[] = {
        {"BuyukGetir", R"({"result":[{"type":"baglantiu.TTusSonuclari","id":1,"fields":{}}]})"},
        {"BuyukGetir", R"({"result":[{"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":"x"}}]})"},
        {"SepetVer2", R"({"result":[{"table":[["A",6,0,0,0,4,0,0,true,false,0,false,false]],"A":[1,2,"x"]}]})"},
        {"SepetVer2", R"({"result":[[1,2,3]]})"},
        {"ResimVer5", R"({"result":[[1,2]]})"},
        {"ResimVer5", R"({"result":[2,[1,999]]})"},
    };
    // cevap replaces a method's answer, so at the calls below each method is served the last entry
    // listed for it.
    for (const auto &[metod, govde] : digerleri)
        cevap(metod, 200, govde);
    qint64 boy = 0;
    EXPECT_THROW(p.BuyukGetir("x"), ConnectionError);
    EXPECT_THROW(p.SepetVer2(1), ConnectionError);
    EXPECT_THROW(p.ResimVer5(1, boy), ConnectionError);
    // The connection is still usable after bad answers.
    cevap("AcilisReklamAdet", 200, R"({"result":[5]})");
    // After the failures above, a well-formed answer must still be read normally.
    EXPECT_EQ(p.AcilisReklamAdet(), 5);
}

// A server that decodes every request by the catalogue answers 400 to a call
// whose parameters do not fit; every proxy operation must pass.
TEST(ProxyCatalogue, EveryOperationSendsTheCataloguesWireForm)
{
    // Holds the methods whose parameters decoded; a method is stored once however often it is
    // called.
    std::set<std::string> cagrilan;
    std::mutex kilit;
    // Stands in for the server using the catalogue alone: an unknown method gets 404, parameters
    // that do not decode get 400 with the decoder's message, anything else gets a result built
    // from the method's entry.
    DenemeSunucusu sunucu([&](const AlinanIstek &i) -> DenemeSunucusu::Cevap {
        const wire::Method *m = wire::findMethod(i.metod);
        if (!m)
            return {404, wire::encodeError("unknown " + i.metod)};
        try {
            wire::decodeParameters(*m, i.govde);
        } catch (const wire::WireError &e) {
            return {400, wire::encodeError(e.what())};
        }
        {
            std::lock_guard lock(kilit);
            cagrilan.insert(i.metod);
        }
        // Every out parameter is answered with 2, which is also the length of the "ab" stream, so
        // boy reads 2 after BannerResimVer3 either way.
        std::vector<wire::Value> sonuc(m->outs.size(), std::int64_t(2));
        switch (m->result) {
        case wire::Kind::Text: sonuc.emplace_back(std::in_place_type<QString>, QStringLiteral("metin")); break;
        case wire::Kind::Int32: sonuc.push_back(std::int32_t(1)); break;
        case wire::Kind::Boolean: sonuc.push_back(true); break;
        // An object result is sent as null, which is why BuyukGetir returns an empty optional.
        case wire::Kind::Object: sonuc.push_back(std::monostate{}); break;
        case wire::Kind::Reader:
        // Both table kinds get an empty table, so SepetVer2 reports 0 columns.
        case wire::Kind::DataPacket: sonuc.push_back(wire::Table()); break;
        case wire::Kind::Stream: sonuc.push_back(QByteArray("ab")); break;
        // Any other kind adds no result value, so only the out values are sent.
        default: break;
        }
        return {200, wire::encodeResult(*m, sonuc)};
    });
    Connection b;
    b.setHostName("127.0.0.1");
    b.setPort(QString::number(sunucu.port()));
    b.Open();
    TServerMethods1Client p(b);
    // A default record is enough, since the catalogue server checks only the shape of the
    // parameters.
    const TSonucBilgisi k;
    const QString s = "x";
    const QDateTime d(QDate(2026, 1, 1), QTime(0, 0));
    qint64 boy = 0;

    p.AcilisEkranlarVer2();
    EXPECT_EQ(p.AcilisReklamAdet(), 1);
    p.AcilisREklamVer(1);
    p.BakiyeDegistir(k, 1, 2, 3, 1.5, 2.5, s);
    p.BakiyeDuzenle(k, 1, 2, 3, 1.5, 2.5, s);
    p.BakiyeFiyatDegistir(k, 1, 2, 3, 1.5, 2.5, s, 10.0, 5.0);
    p.BakiyelerVer2(1);
    p.BalonGetir(k);
    p.BannerResimVer(boy);
    p.BannerResimVer2(boy);
    EXPECT_EQ(p.BannerResimVer3(boy), "ab");
    EXPECT_EQ(boy, 2);
    EXPECT_FALSE(p.BuyukGetir(s).has_value());
    p.CariAra(k, s);
    p.CariEkstreVer(1);
    p.CariSepetVer(k, 1);
    EXPECT_EQ(p.CariVadeGunGecmismiBul(1), "metin");
    p.FaturaAltGetir(1);
    p.FaturaGetir(1, 2);
    p.KampanyaliVer2(1, 2);
    p.KargolarVer(1);
    p.KargoVer();
    p.KayanYaziGetir();
    p.MailGonserCari(s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s);
    p.MailGonserCariNormal(s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s);
    p.MobilCariBilgisiGetir(1, s);
    p.OncekiSiparisler(1);
    p.RaporAlinanSiparisler(k, d, d);
    p.RaporEnCokSatilanStoklar(k, d, d);
    p.RaporGetir(1, 2, 3, 4, s, d, d, boy);
    p.ResimVer5(1, boy);
    p.SAnalPosPdfVer(1, boy);
    p.SanalposSiranoVer(1);
    p.SepetEkle2(k, 1, 2, s, s, 1.0, 18.0, 10.0, 0.0, 3, 0, 0.0, 0.0, 0.0);
    p.SepetGuncelle2(k, 1, 2, s, s, 1.0, 18.0, 10.0, 0.0, 3, 9, 0.0, 0.0, 0.0);
    p.SepetHepsiniSil(k);
    p.SepetSatirSil(k, 1, s);
    p.SepetSayisi(k);
    p.SepetSecimGuncelle(1, 0);
    EXPECT_EQ(p.SepetVer2(1).columnCount(), 0u);
    p.SiparisAyrintisi2(1, 2);
    p.SiparisAytintisiDip(1, 2);
    EXPECT_TRUE(p.SiparisKaydet(k, 1, 2, 3, s, 4, 5));
    p.StokAraGetirOrvelOto(s, k);
    p.StokHareketVer(1, 2);
    p.Tahsilat(1);
    p.TeslimVer();
    p.TumSiparislerVer(1, 2);
    p.TusSonuclariVer(k);
    p.YenilerVer2(1);

    // Equal sizes mean every catalogue method was called and accepted; a 400 or 404 answer would
    // have kept that method out of cagrilan.
    EXPECT_EQ(cagrilan.size(), wire::catalogue().size());
}
