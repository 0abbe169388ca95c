// The connection, BaglantiAc's retries and the two call frames, on real sockets.
#include "client/common/message_dialog.h"
#include "client/remote/call_frames.h"
#include "client/remote/transport_error.h"
#include "client/remote/web_get.h"
#include "support/message_capture.h"
#include "support/scripted_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace orvel;
using namespace std::chrono_literals;

namespace {

// The shared final message that several tests compare against.
const QString kurulamiyor = QString::fromUtf8("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

// Every request is answered with result [7], which AcilisReklamAdet returns as 7.
DenemeSunucusu::Cevap adetCevabi(const AlinanIstek &)
{
    return {200, R"({"result":[7]})"};
}

class BaglantiTest : public ::testing::Test {
protected:
    // Saves the current wait and sets 5 ms; TearDown restores the saved value, so tests that
    // change it (such as the half-second one) leave no trace.
    void SetUp() override { eskiBekleme_ = BaglantiAcBeklemesiAyarla(5ms); }
    void TearDown() override { BaglantiAcBeklemesiAyarla(eskiBekleme_); }

    static Connection baglanti(int port)
    {
        Connection b;
        b.setHostName("127.0.0.1");
        b.setPort(QString::number(port));
        return b;
    }
    // Counts only the per-attempt Duz messages, leaving out the shared final dialog.
    int duzMesajSayisi() const
    {
        int n = 0;
        for (const auto &m : mesajlar)
            n += m.bicim == MesajIstegi::Duz;
        return n;
    }

    // Runs for each captured message before it is answered with SonucTamam, so a test can act
    // part-way through the retries.
    std::function<void(const MesajIstegi &)> mesajGeldi;
    test::MesajYakalama yakalama{[this](const MesajIstegi &istek) {
        if (mesajGeldi)
            mesajGeldi(istek);
        return static_cast<int>(SonucTamam);
    }};
    // Declared after yakalama, so it binds to an already built member.
    std::vector<MesajIstegi> &mesajlar = yakalama.istekler;

private:
    std::chrono::milliseconds eskiBekleme_{};
};

}  // namespace

TEST_F(BaglantiTest, DefaultSettings)
{
    const Connection b;
    EXPECT_EQ(b.ayarlar().ConnectionName, "DataSnapCONNECTION");
    EXPECT_EQ(b.ayarlar().DriverName, "DataSnap");
    EXPECT_EQ(b.ayarlar().CommunicationProtocol, "tcp/ip");
    EXPECT_EQ(b.ayarlar().Port, "9090");
    EXPECT_EQ(b.ayarlar().DatasnapContext, "datasnap/");
    EXPECT_EQ(b.ayarlar().DSProxyPort, 8090);
    EXPECT_FALSE(b.ayarlar().LoginPrompt);
    EXPECT_FALSE(b.Connected());
}

// rfind with position 0 checks a prefix: host:port, the Turkish reason, then libcurl's own text,
// whose tail is not fixed.
TEST_F(BaglantiTest, FailedOpenRaisesTheTransportsOwnText)
{
    const int port = KapaliPort();
    Connection b = baglanti(port);
    try {
        b.Open();
        FAIL() << "opened a closed port";
    } catch (const ConnectionError &e) {
        const std::string beklenen =
            "127.0.0.1:" + std::to_string(port)
            + " sunucusuna bağlanılamadı: bağlantı reddedildi (Failed to connect to 127.0.0.1 port "
            + std::to_string(port);
        EXPECT_EQ(std::string(e.what()).rfind(beklenen, 0), 0u) << e.what();
    }
    EXPECT_FALSE(b.Connected());
}

// Connect failures read "sunucusuna bağlanılamadı" and failures after connecting read "sunucusuyla
// iletişim hatası". An empty or null detail is replaced by curl_easy_strerror. A code without a
// Turkish text shows its number. Only prefixes are compared.
TEST_F(BaglantiTest, TransportErrorsAreTurkishAndKeepLibcurlsText)
{
    const int kapali = KapaliPort();
    const std::string kapaliPort = std::to_string(kapali);
    const auto acilis = [](const char *host, int port) {
        Connection b;
        b.setHostName(host);
        b.setPort(QString::number(port));
        try {
            b.Open();
        } catch (const ConnectionError &e) {
            return std::string(e.what());
        }
        return std::string("opened");
    };
    const auto indirme = [](const std::string &adres) {
        try {
            WebGet(QString::fromStdString(adres));
        } catch (const std::exception &e) {
            return std::string(e.what());
        }
        return std::string("downloaded");
    };
    const struct {
        std::string metin, beklenen;
    } durumlar[] = {
        {acilis("yok.invalid", 9090),
         "yok.invalid:9090 sunucusuna bağlanılamadı: sunucu adı bulunamadı (Could not resolve host: yok.invalid)"},
        {indirme("http://127.0.0.1:" + kapaliPort + "/ip"),
         "127.0.0.1:" + kapaliPort
             + " sunucusuna bağlanılamadı: bağlantı reddedildi (Failed to connect to 127.0.0.1 port " + kapaliPort},
        {indirme("http://yok.invalid/ip"),
         "yok.invalid:80 sunucusuna bağlanılamadı: sunucu adı bulunamadı (Could not resolve host: yok.invalid)"},
        {TasimaHataMetni(CURLE_OPERATION_TIMEDOUT, "Operation too slow", "h:1"),
         "h:1 sunucusuyla iletişim hatası: zaman aşımı (Operation too slow)"},
        {TasimaHataMetni(CURLE_PEER_FAILED_VERIFICATION, "", "h:443"),
         std::string("h:443 sunucusuna bağlanılamadı: sunucunun sertifikası doğrulanamadı (")
             + curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION) + ")"},
        {TasimaHataMetni(CURLE_GOT_NOTHING, nullptr, "h:1"),
         std::string("h:1 sunucusuyla iletişim hatası: sunucu yanıt vermeden bağlantıyı kapattı (")
             + curl_easy_strerror(CURLE_GOT_NOTHING) + ")"},
        {TasimaHataMetni(CURLE_FTP_WEIRD_PASV_REPLY, "x", "h:1"),
         "h:1 sunucusuyla iletişim hatası: beklenmeyen hata, kod 13 (x)"},
    };
    for (const auto &d : durumlar)
        EXPECT_EQ(d.metin.substr(0, d.beklenen.size()), d.beklenen) << d.metin;
}

// A clone copies the settings but not the open state. Closing the original leaves the clone
// working, and a client built on the closed original throws.
TEST_F(BaglantiTest, ClonesAreIndependentConnections)
{
    DenemeSunucusu sunucu(adetCevabi);
    Connection bagc = baglanti(sunucu.port());
    bagc.Open();
    Connection klon = bagc.Clone();
    EXPECT_FALSE(klon.Connected());
    EXPECT_EQ(klon.ayarlar().Port, bagc.ayarlar().Port);
    klon.Open();
    bagc.Close();
    EXPECT_EQ(TServerMethods1Client(klon).AcilisReklamAdet(), 7);
    EXPECT_THROW(TServerMethods1Client{bagc}, ConnectionError);
}

// The same client port on the first three requests shows one kept TCP connection; after Close and
// Open the fourth arrives on a new one.
TEST_F(BaglantiTest, OpenConnectionKeepsItsTcpConnectionBetweenCalls)
{
    DenemeSunucusu sunucu(adetCevabi);
    Connection b = baglanti(sunucu.port());
    b.Open();
    TServerMethods1Client p(b);
    for (int i = 0; i < 3; ++i)
        p.AcilisReklamAdet();
    b.Close();
    b.Open();
    TServerMethods1Client(b).AcilisReklamAdet();
    const auto istekler = sunucu.istekler();
    ASSERT_EQ(istekler.size(), 4u);
    EXPECT_EQ(istekler[1].uzakPort, istekler[0].uzakPort);
    EXPECT_EQ(istekler[2].uzakPort, istekler[0].uzakPort);
    EXPECT_NE(istekler[3].uzakPort, istekler[0].uzakPort);  // closing dropped it
}

// BaglantiAc makes 11 attempts, each with a plain message. With 1 as the second argument a shared
// error dialog follows, making 12; with 0 there are only the 11.
TEST_F(BaglantiTest, ServerDownGivesElevenMessagesThenTheFinalDialog)
{
    const int port = KapaliPort();
    Connection b = baglanti(port);
    EXPECT_FALSE(BaglantiAc(b, 1));
    EXPECT_FALSE(b.Connected());
    ASSERT_EQ(mesajlar.size(), 12u);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(mesajlar[i].bicim, MesajIstegi::Duz);
        EXPECT_TRUE(mesajlar[i].metin.startsWith(QString("127.0.0.1:%1 sunucusuna bağlanılamadı: bağlantı reddedildi "
                                                         "(Failed to connect to 127.0.0.1 port %1")
                                                     .arg(port)))
            << mesajlar[i].metin.toStdString();
    }
    EXPECT_EQ(mesajlar[11].bicim, MesajIstegi::Paylasilan);
    EXPECT_EQ(mesajlar[11].metin, kurulamiyor);
    EXPECT_EQ(mesajlar[11].tip, Hata);
    EXPECT_EQ(mesajlar[11].dugmeler, DugmeTamam);

    mesajlar.clear();
    EXPECT_FALSE(BaglantiAc(b, 0));
    EXPECT_EQ(mesajlar.size(), 11u);
    EXPECT_EQ(duzMesajSayisi(), 11);
}

TEST_F(BaglantiTest, ServerDownKeepsTheHalfSecondWaits)
{
    BaglantiAcBeklemesiAyarla(500ms);
    Connection b = baglanti(KapaliPort());
    const auto bas = std::chrono::steady_clock::now();
    EXPECT_FALSE(BaglantiAc(b, 0));
    // The 11 waits of 500 ms make at least 5.5 s in all.
    EXPECT_GE(std::chrono::steady_clock::now() - bas, 11 * 500ms);
    EXPECT_EQ(duzMesajSayisi(), 11);
}

TEST_F(BaglantiTest, ServerComingUpDuringTheRetriesEndsTheLoop)
{
    const int port = KapaliPort();
    std::unique_ptr<DenemeSunucusu> sunucu;
    // The server is started on the closed port when the third message arrives, so the next attempt
    // succeeds and the loop stops with no final dialog.
    mesajGeldi = [&](const MesajIstegi &) {
        if (mesajlar.size() == 3)
            sunucu = std::make_unique<DenemeSunucusu>(adetCevabi, port);
    };
    Connection b = baglanti(port);
    EXPECT_TRUE(BaglantiAc(b, 1));
    EXPECT_TRUE(b.Connected());
    EXPECT_EQ(mesajlar.size(), 3u);  // no final dialog
    EXPECT_EQ(duzMesajSayisi(), 3);
    EXPECT_EQ(TServerMethods1Client(b).AcilisReklamAdet(), 7);
}

// A second BaglantiAc on an open connection closes it first, so the next call arrives from a
// different client port.
TEST_F(BaglantiTest, BaglantiAcClosesFirst)
{
    DenemeSunucusu sunucu(adetCevabi);
    Connection b = baglanti(sunucu.port());
    ASSERT_TRUE(BaglantiAc(b, 1));
    TServerMethods1Client(b).AcilisReklamAdet();
    ASSERT_TRUE(BaglantiAc(b, 1));
    TServerMethods1Client(b).AcilisReklamAdet();
    const auto istekler = sunucu.istekler();
    ASSERT_EQ(istekler.size(), 2u);
    EXPECT_NE(istekler[0].uzakPort, istekler[1].uzakPort);
    EXPECT_TRUE(mesajlar.empty());
}

TEST_F(BaglantiTest, WorkerFrameUsesAClosedCloneAndReportsFailureSilently)
{
    DenemeSunucusu sunucu(adetCevabi);
    const Connection bagc = baglanti(sunucu.port());
    int adet = 0;
    bool hata = true;
    // IsciCagrisi returns true on failure. It works on a clone it opens itself, so bagc stays
    // closed even after a successful call.
    std::thread isci([&] { hata = IsciCagrisi(bagc, [&](TServerMethods1Client &p) { adet = p.AcilisReklamAdet(); }); });
    isci.join();
    EXPECT_FALSE(hata);
    EXPECT_EQ(adet, 7);
    EXPECT_FALSE(bagc.Connected());

    const Connection kapali = baglanti(KapaliPort());
    bool cagrildi = false;
    EXPECT_TRUE(IsciCagrisi(kapali, [&](TServerMethods1Client &) { cagrildi = true; }));
    EXPECT_FALSE(cagrildi);
    // On failure the callback never runs and only the 11 per-attempt messages appear; the final
    // one is left to the window.
    EXPECT_EQ(mesajlar.size(), 11u);  // per-attempt messages only: the window reports the failure

    // A page load tries quietly: its user-interface part shows the one message.
    mesajlar.clear();
    // DenemeMesajlari::Gosterme suppresses the per-attempt messages as well.
    EXPECT_TRUE(IsciCagrisi(
        kapali, [&](TServerMethods1Client &) { cagrildi = true; }, DenemeMesajlari::Gosterme));
    EXPECT_FALSE(cagrildi);
    EXPECT_TRUE(mesajlar.empty());
}

TEST_F(BaglantiTest, UiFrameClosesTheConnectionAlsoWhenTheCallFails)
{
    DenemeSunucusu sunucu([](const AlinanIstek &i) -> DenemeSunucusu::Cevap {
        if (i.metod == "KayanYaziGetir")
            return {500, R"({"error":"veritabanı kilitli"})"};
        return {200, R"({"result":[7]})"};
    });
    Connection bagc = baglanti(sunucu.port());
    int adet = 0;
    // ArayuzCagrisi returns true on success and closes the connection afterwards.
    EXPECT_TRUE(ArayuzCagrisi(bagc, [&](TServerMethods1Client &p) { adet = p.AcilisReklamAdet(); }));
    EXPECT_EQ(adet, 7);
    EXPECT_FALSE(bagc.Connected());

    try {
        // A server error is not turned into a false result: it is thrown with the server's error
        // text, and the connection is still closed.
        ArayuzCagrisi(bagc, [](TServerMethods1Client &p) { p.KayanYaziGetir(); });
        FAIL() << "the server's error was swallowed";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "veritabanı kilitli");
    }
    EXPECT_FALSE(bagc.Connected());

    Connection kapali = baglanti(KapaliPort());
    // On a closed port the callback is not run, false is returned, and 11 attempt messages plus
    // the final one are shown.
    EXPECT_FALSE(ArayuzCagrisi(kapali, [](TServerMethods1Client &) { FAIL(); }));
    ASSERT_EQ(mesajlar.size(), 12u);
    EXPECT_EQ(mesajlar.back().metin, kurulamiyor);
}

namespace {

// A loopback port whose listening socket takes TCP connections (the kernel
// completes them) and never reads or answers: a server that has hung.
class SessizSunucu {
public:
    SessizSunucu()
    {
        // Binding the zeroed address, whose port is 0, lets the kernel pick a free loopback port;
        // getsockname then reads it back. Nothing ever calls accept.
        soket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in adres{};
        adres.sin_family = AF_INET;
        adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t uzunluk = sizeof adres;
        if (soket_ < 0 || ::bind(soket_, reinterpret_cast<sockaddr *>(&adres), uzunluk) != 0
            || ::listen(soket_, 16) != 0 || ::getsockname(soket_, reinterpret_cast<sockaddr *>(&adres), &uzunluk) != 0)
            throw std::runtime_error("no loopback socket");
        port_ = ntohs(adres.sin_port);
    }
    ~SessizSunucu() { ::close(soket_); }
    // Copies are deleted, so the socket descriptor is closed by exactly one destructor.
    SessizSunucu(const SessizSunucu &) = delete;
    SessizSunucu &operator=(const SessizSunucu &) = delete;
    int port() const { return port_; }

private:
    int soket_ = -1;
    int port_ = 0;
};

}  // namespace

TEST_F(BaglantiTest, SilentServerFailsTheCallInsteadOfHanging)
{
    SessizSunucu sunucu;
    Connection bagc = baglanti(sunucu.port());
    // A 1 s read time-out; without one a call to this server would wait forever.
    bagc.ayarlar().okumaZamanAsimiMs = 1000;
    const auto zamanAsimiMetni = [](const ConnectionError &e) {
        const std::string metin = e.what();
        EXPECT_NE(metin.find("zaman aşımı"), std::string::npos) << metin;
        EXPECT_NE(metin.find("AcilisReklamAdet"), std::string::npos) << metin;
    };

    try {
        ArayuzCagrisi(bagc, [](TServerMethods1Client &p) { p.AcilisReklamAdet(); });
        ADD_FAILURE() << "the UI call returned from a silent server";
    } catch (const ConnectionError &e) {
        zamanAsimiMetni(e);
    }
    EXPECT_FALSE(bagc.Connected());

    std::exception_ptr isciHatasi;
    // An exception escaping a std::thread function would terminate the program, so it is captured
    // here and rethrown on the test thread.
    std::thread isci([&] {
        try {
            IsciCagrisi(bagc, [](TServerMethods1Client &p) { p.AcilisReklamAdet(); });
        } catch (...) {
            isciHatasi = std::current_exception();
        }
    });
    isci.join();
    ASSERT_TRUE(isciHatasi) << "the worker call returned from a silent server";
    try {
        std::rethrow_exception(isciHatasi);
    } catch (const ConnectionError &e) {
        zamanAsimiMetni(e);
    }
    EXPECT_TRUE(mesajlar.empty());  // the connection opened; only the call failed
}

TEST_F(BaglantiTest, ParallelLoadsOnClonesDoNotDisturbEachOther)
{
    DenemeSunucusu sunucu([](const AlinanIstek &i) -> DenemeSunucusu::Cevap {
        // Echo the account number back, so that a crossed answer would show.
        const std::string carino = i.govde.substr(16, i.govde.size() - 18);
        return {200, R"({"result":["cari )" + carino + R"("]})"};
    });
    const Connection bagc = baglanti(sunucu.port());
    std::atomic<int> yanlis{0};
    std::vector<std::thread> isciler;
    // Four workers making 25 calls each give 100 requests; each worker uses its own clone of the
    // same connection.
    for (int n = 0; n < 4; ++n) {
        isciler.emplace_back([&, n] {
            IsciCagrisi(bagc, [&](TServerMethods1Client &p) {
                for (int i = 0; i < 25; ++i) {
                    const int carino = n * 1000 + i;
                    if (p.CariVadeGunGecmismiBul(carino) != QString("cari %1").arg(carino))
                        ++yanlis;
                }
            });
        });
    }
    for (auto &t : isciler)
        t.join();
    EXPECT_EQ(yanlis.load(), 0);
    EXPECT_EQ(sunucu.istekler().size(), 100u);
    EXPECT_TRUE(mesajlar.empty());
}

// What the credentials put on the wire: the password only until a session is
// given (and with every call to a server that gives none), the session after
// it, shared with every clone; a 401 on the session sends the call once more
// with the password; a locked login reads the wait from Retry-After.
TEST_F(BaglantiTest, CredentialsUntilASessionThenTheSession)
{
    std::atomic<int> durum{0};  // 0: answer without a session, 1: give "S1", 2: refuse sessions once
    DenemeSunucusu sunucu([&](const AlinanIstek &i) -> DenemeSunucusu::Cevap {
        // State 3 answers every request with 429 and Retry-After 600.
        if (durum == 3)
            return {429, R"({"error":"kilitli"})", "application/json", {}, {{"Retry-After", "600"}}};
        // State 2 refuses only requests that carry a session; the repeat sent with the password
        // then succeeds.
        if (durum == 2 && !i.pragma.empty())
            return {401, R"({"error":"Oturumun süresi doldu"})"};
        if (durum >= 1)
            return {200, R"({"result":[7]})", "application/json", {}, {{"Pragma", "dssession=S1,dssessionexpires=3600000"}}};
        return {200, R"({"result":[7]})"};
    });
    Connection b = baglanti(sunucu.port());
    b.kimlik().set(QStringLiteral("DEMO"), QStringLiteral("Şİ:1"));
    // The Basic header is "user:password" in UTF-8 and base64, with the colon and non-ASCII
    // letters of the password kept as they are.
    const std::string basic = "Basic " + QByteArray("DEMO:Şİ:1").toBase64().toStdString();
    b.Open();
    TServerMethods1Client p(b);
    p.AcilisReklamAdet();
    p.AcilisReklamAdet();
    durum = 1;
    p.AcilisReklamAdet();
    Connection klon = b.Clone();
    klon.Open();
    TServerMethods1Client(klon).AcilisReklamAdet();
    durum = 2;
    p.AcilisReklamAdet();
    const auto istekler = sunucu.istekler();
    // Three calls from p, one from the clone, then the refused call and its repeat: six requests.
    ASSERT_EQ(istekler.size(), 6u);
    const struct {
        const char *yetki, *pragma;
    } beklenen[] = {
        {basic.c_str(), ""},            // no session yet
        {basic.c_str(), ""},            // the server keeps none: the password every time
        {basic.c_str(), ""},            // this answer gives one
        {"", "dssession=S1"},           // the clone shares it
        {"", "dssession=S1"},           // refused: the session has ended
        {basic.c_str(), ""},            // once more with the password
    };
    for (std::size_t n = 0; n < istekler.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(istekler[n].yetki, beklenen[n].yetki);
        EXPECT_EQ(istekler[n].pragma, beklenen[n].pragma);
    }
    durum = 3;
    try {
        p.AcilisReklamAdet();
        ADD_FAILURE() << "a locked login was taken as an answer";
    } catch (const ConnectionError &e) {
        EXPECT_EQ(e.durum(), 429);
        // A 429 raises ConnectionError carrying the status and CokDenemeMetni's text for
        // Retry-After 600 s, which reads as 10 minutes.
        EXPECT_EQ(std::string(e.what()), CokDenemeMetni(600));
        EXPECT_NE(std::string(e.what()).find("10 dakika"), std::string::npos) << e.what();
    }
}
