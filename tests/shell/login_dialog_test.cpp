// The login against a real orvel-server: the checks of name and password, the
// settings file, the update and the access request form, and an unreachable server.
#include "client/common/application.h"
#include "client/common/login_settings.h"
#include "client/common/message_dialog.h"
#include "client/common/program_exit.h"
#include "client/messages/access_request_dialog.h"
#include "client/remote/connection.h"
#include "client/shell/login_dialog.h"
#include "client/shell/update_download_dialog.h"
#include "support/message_capture.h"
#include "support/qt_print.h"
#include "support/scripted_server.h"
#include "support/test_server.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace orvel;
using orvel::test::TestSunucu;

namespace {

// Builds one Application for the whole test binary on the first call; argc and argv are static
// because Qt requires them to stay valid as long as the application object exists, and
// WebMotoruHazirla runs before the constructor.
Application *uygulama()
{
    static Application *app = [] {
        WebMotoruHazirla();
        static int argc = 1;
        static char ad[] = "giris_test";
        static char *argv[] = {ad, nullptr};
        return new Application(argc, argv);
    }();
    return app;
}

// Filled by the fixture's hooks: every captured message text, and how many times the program end
// was called.
struct Kayit {
    QStringList mesajlar;
    int bitis = 0;
};

// One TestSunucu serves the whole suite; each test gets its own temporary folder for the settings
// file and the install folder, and its own connection and login record.
class Giris : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        uygulama();
        // Adds two accounts on customer account 2, each fed its password on standard input and
        // bound to its own workstation: kucuk with 1234 on KUCUKIST, and BOSLUK with "12 ", a
        // trailing blank, on BOSLUKIST.
        sunucu = new TestSunucu();
        // Further accounts on the demo dealer's customer account.
        sunucu->calistir({"user-add", "--database", sunucu->veritabani(), "--name", "kucuk", "--account", "2"},
                         "1234\n");
        sunucu->calistir({"bind", "--database", sunucu->veritabani(), "--workstation", "KUCUKIST", "--user", "KUCUK"});
        // Administration stores names in upper case; an older server may not.
        {
            // Writes the name back in lower case straight into the SQLite file, so the lower-case
            // case runs against a stored lower-case name; exactly one row must change. The
            // database handle leaves its scope before removeDatabase, because Qt keeps and warns
            // about a connection whose handle is still alive.
            auto db = QSqlDatabase::addDatabase("QSQLITE", "giris");
            db.setDatabaseName(sunucu->veritabani());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("UPDATE kullanici SET adi = 'kucuk' WHERE upper(adi) = 'KUCUK'"));
            ASSERT_EQ(q.numRowsAffected(), 1);
        }
        QSqlDatabase::removeDatabase("giris");
        sunucu->calistir({"user-add", "--database", sunucu->veritabani(), "--name", "BOSLUK", "--account", "2"},
                         "12 \n");
        sunucu->calistir(
            {"bind", "--database", sunucu->veritabani(), "--workstation", "BOSLUKIST", "--user", "BOSLUK"});
        // Sets the connection-open wait to 5 ms for the whole suite, which keeps tests against a
        // refused port short.
        BaglantiAcBeklemesiAyarla(std::chrono::milliseconds(5));
    }
    static void TearDownTestSuite()
    {
        delete sunucu;
        sunucu = nullptr;
    }

    void SetUp() override
    {
        // Replaces the program-end action with a counter, so a login that ends the program only
        // increments bitis; the old action is kept and put back in TearDown.
        eskiSon_ = ProgramSonuAyarla([this] { ++kayit_.bitis; });
    }
    void TearDown() override { ProgramSonuAyarla(eskiSon_); }

    // Points every endpoint at the given server over loopback and puts the settings file and
    // install folder in this test's temporary folder. The workstation id is both bilgisayarId and
    // what istasyonYaz writes into the record, and the public-address lookup gets 2 attempts, 10
    // ms apart.
    GirisOrtami ortam(const TestSunucu &s, const QString &istasyon)
    {
        GirisOrtami o;
        o.uclar.serverHost = QStringLiteral("127.0.0.1");
        o.uclar.serverPort = s.rpcPort();
        o.uclar.webBase = s.webTaban();
        o.uclar.ipEchoUrl = s.webTaban() + "ip";
        o.uclar.installerUrl = s.webTaban() + "exe/OrvelSetup.exe";
        o.ayarDosyasi = dizin_.filePath("ayar.ini");
        o.kurulumKlasoru = dizin_.filePath("yerel");
        o.bilgisayarId = istasyon;
        o.istasyonYaz = [istasyon](TSonucBilgisi &k) {
            k.setBILGISAYARID(istasyon);
            k.setBilgiSayarAdi("TESTPC");
        };
        o.ipDenemeSayisi = 2;
        o.ipBeklemeMs = 10;
        return o;
    }

    // Types name and password, presses "Giriş" and waits for the login to settle.
    void girisYap(LoginDialog &form, const QString &ad, const QString &sifre)
    {
        form.show();
        form.adi->setText(ad);
        form.sifre->setText(sifre);
        // Counts the messages before the click, so the wait ends on the first of these: a new
        // message, acceptance, or a program end, within 30 seconds.
        int mesajSayisi = kayit_.mesajlar.size();
        form.loginClicked();
        QTRY_VERIFY_WITH_TIMEOUT(
            form.result() == QDialog::Accepted || kayit_.mesajlar.size() > mesajSayisi || kayit_.bitis > 0, 30000);
    }

    static TestSunucu *sunucu;
    Kayit kayit_;
    QTemporaryDir dizin_;
    Connection bagc_;
    TSonucBilgisi bilgi_;
    // Every message dialog is captured instead of shown and answered with SonucTamam, so no modal
    // box blocks a test.
    test::MesajYakalama yakalama_{[this](const MesajIstegi &i) {
        kayit_.mesajlar << i.metin;
        return int(SonucTamam);
    }};
    std::function<void()> eskiSon_;
};

TestSunucu *Giris::sunucu = nullptr;

// The one warning shared by a wrong password, an inactive user, and the name-case and
// trailing-blank mismatches.
const QString kHatali = QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !");

TEST_F(Giris, CorrectLoginFillsTheRecordAndRemembersTheUser)
{
    LoginDialog form(nullptr, bagc_, bilgi_, ortam(*sunucu, sunucu->istasyon()));
    girisYap(form, "DEMO", "1234");
    ASSERT_EQ(form.result(), QDialog::Accepted) << kayit_.mesajlar.join(" | ").toStdString();
    EXPECT_EQ(form.loginButton->text(), QStringLiteral("Giriş!"));
    EXPECT_EQ(bilgi_.ADI(), "DEMO");
    EXPECT_FALSE(bilgi_.CariAdi().isEmpty());
    EXPECT_EQ(bilgi_.AKTIF(), 1);
    EXPECT_EQ(bilgi_.Disip(), "127.0.0.1");  // the echo service saw the loopback address
    EXPECT_EQ(bilgi_.BILGISAYARID(), sunucu->istasyon());
    EXPECT_EQ(bilgi_.BilgiSayarAdi(), "TESTPC");  // workstation fields are the client's own
    // The remember box starts checked, so the name and password are written to the settings file.
    LoginSettings a = AyarDosyasi(dizin_.filePath("ayar.ini")).oku();
    EXPECT_EQ(a.isim, "DEMO");
    EXPECT_EQ(a.sifre, "1234");
    EXPECT_TRUE(a.hatirla);
}

TEST_F(Giris, MismatchesGetTheSameWarning)
{
    struct Durum {
        const char *istasyon, *ad, *sifre;
        bool ayarYazilir;
    } durumlar[] = {
        {"TESTISTASYON", "DEMO", "12345", false},  // wrong password
        {"DEMO-PASIF", "PASIF", "1234", true},     // inactive: settings are written first
        {"KUCUKIST", "kucuk", "1234", false},      // typed in lower case becomes KUCUK
        {"BOSLUKIST", "BOSLUK", "12", false},      // the server's password ends in a blank
    };
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.istasyon);
        // The settings file is removed before each case, so ayarYazilir tells whether this attempt
        // wrote it; only the inactive user's case writes it, before the refusal.
        QFile::remove(dizin_.filePath("ayar.ini"));
        kayit_.mesajlar.clear();
        TSonucBilgisi bilgi;
        LoginDialog form(nullptr, bagc_, bilgi, ortam(*sunucu, d.istasyon));
        form.show();
        // keyClicks types key by key, unlike setText, so any handling of typed input in the name
        // field applies.
        QTest::keyClicks(form.adi, d.ad);
        form.sifre->setText(d.sifre);
        form.loginClicked();
        QTRY_VERIFY_WITH_TIMEOUT(!kayit_.mesajlar.isEmpty() || form.result() == QDialog::Accepted, 30000);
        EXPECT_NE(form.result(), QDialog::Accepted);
        EXPECT_EQ(kayit_.mesajlar, QStringList{kHatali});
        EXPECT_TRUE(form.loginButton->isEnabled());
        EXPECT_EQ(QFile::exists(dizin_.filePath("ayar.ini")), d.ayarYazilir);
    }
}

// Five wrong passwords lock the name: the sixth try, the right one too, is
// told how long to wait.
TEST_F(Giris, LockedNameIsToldTheWait)
{
    // A fresh dialog per attempt on BAYI2. The first four wrong passwords get the plain warning,
    // the fifth failure already returns the 900-second wait, and the right password after it gets
    // the same wait.
    for (const char *sifre : {"1", "2", "3", "4", "5", "1234"}) {
        SCOPED_TRACE(sifre);
        kayit_.mesajlar.clear();
        TSonucBilgisi bilgi;
        LoginDialog form(nullptr, bagc_, bilgi, ortam(*sunucu, "DEMO-BAYI2"));
        girisYap(form, "BAYI2", sifre);
        EXPECT_NE(form.result(), QDialog::Accepted);
        ASSERT_EQ(kayit_.mesajlar.size(), 1);
        if (QByteArray(sifre) == "1234" || QByteArray(sifre) == "5")
            EXPECT_EQ(kayit_.mesajlar[0].toStdString(), CokDenemeMetni(900)) << "the fifth failure locks";
        else
            EXPECT_EQ(kayit_.mesajlar[0], kHatali);
        EXPECT_TRUE(form.loginButton->isEnabled());
        EXPECT_FALSE(bagc_.kimlik().hasPassword()) << "a refused password is not kept";
    }
}

TEST_F(Giris, TrailingBlankOfThePasswordCounts)
{
    LoginDialog form(nullptr, bagc_, bilgi_, ortam(*sunucu, "BOSLUKIST"));
    girisYap(form, "BOSLUK", "12 ");
    EXPECT_EQ(form.result(), QDialog::Accepted) << kayit_.mesajlar.join(" | ").toStdString();
}

TEST_F(Giris, RememberBoxDecidesWhatTheNextStartShows)
{
    // Both dialogs share one environment, so the second reads the settings file the first wrote.
    GirisOrtami o = ortam(*sunucu, sunucu->istasyon());
    {
        LoginDialog ilk(nullptr, bagc_, bilgi_, o);
        EXPECT_TRUE(ilk.benihatirla->isChecked());  // no file: design state
        EXPECT_TRUE(ilk.adi->text().isEmpty());
        ilk.benihatirla->setChecked(false);
        girisYap(ilk, "DEMO", "1234");
        ASSERT_EQ(ilk.result(), QDialog::Accepted);
    }
    // Once the box was cleared, the next start shows it unchecked with empty fields, though the
    // name stays in the file.
    LoginDialog ikinci(nullptr, bagc_, bilgi_, o);
    EXPECT_FALSE(ikinci.benihatirla->isChecked());
    EXPECT_TRUE(ikinci.adi->text().isEmpty());
    EXPECT_TRUE(ikinci.sifre->text().isEmpty());
    EXPECT_EQ(AyarDosyasi(o.ayarDosyasi).oku().isim, "DEMO");  // still in the file
}

TEST_F(Giris, UnreachableServerReportsAfterTheRetries)
{
    GirisOrtami o = ortam(*sunucu, sunucu->istasyon());
    o.uclar.serverPort = 1;  // nothing listens there
    LoginDialog form(nullptr, bagc_, bilgi_, o);
    girisYap(form, "DEMO", "1234");
    // Each failed attempt is reported through the captured dialogs before the login gives its own
    // message, so the wait looks for that last one.
    QTRY_VERIFY_WITH_TIMEOUT(kayit_.mesajlar.contains("Bağlantı Kurulamadı !"), 30000);
    EXPECT_EQ(kayit_.mesajlar.size(), 12);  // eleven attempts, then the login's own message
    EXPECT_TRUE(form.loginButton->isEnabled());
}

TEST_F(Giris, NoPublicAddressStopsBeforeTheServer)
{
    GirisOrtami o = ortam(*sunucu, sunucu->istasyon());
    // With the address lookup on a refused port, the login stops before it contacts the RPC server
    // and gives exactly one message, with no retry reports.
    o.uclar.ipEchoUrl = QStringLiteral("http://127.0.0.1:1/ip");
    LoginDialog form(nullptr, bagc_, bilgi_, o);
    girisYap(form, "DEMO", "1234");
    EXPECT_EQ(kayit_.mesajlar, QStringList{"Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !"});
    EXPECT_TRUE(form.loginButton->isEnabled());
}

TEST_F(Giris, TypingStartsInTheNameOrInTheRememberedUsersPassword)
{
    // With no settings file, typing starts in the name field; with a remembered user (name,
    // password, box checked), it starts in the password field. qWaitForWindowActive comes first
    // because focusWidget stays null until the window is active.
    for (bool hatirlanan : {false, true}) {
        SCOPED_TRACE(hatirlanan);
        QFile::remove(dizin_.filePath("ayar.ini"));
        if (hatirlanan)
            AyarDosyasi(dizin_.filePath("ayar.ini")).yaz({"DEMO", "1234", true});
        LoginDialog form(nullptr, bagc_, bilgi_, ortam(*sunucu, sunucu->istasyon()));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_EQ(QApplication::focusWidget(), hatirlanan ? form.sifre : form.adi);
    }
}

// An echo service answering with an error page: the page is no address, the
// attempt is retried like a lost connection.
TEST(DisIp, ErrorAnswersAreRetriedNotTakenAsTheAddress)
{
    // DisIpBul runs against a scripted server that returns hataSayisi 503 pages before the
    // plain-text address.
    const struct {
        const char *ad;
        int hataSayisi;  // error pages before the address
        int denemeSayisi;
        const char *beklenen;
    } durumlar[] = {
        {"address after two error pages", 2, 5, "85.100.1.2"},
        {"error pages only", 99, 3, ""},
    };
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.ad);
        std::atomic<int> sira{0};
        DenemeSunucusu deneme([&](const AlinanIstek &) -> DenemeSunucusu::Cevap {
            if (sira++ < d.hataSayisi)
                return {503, "<html><body>503 Service Unavailable</body></html>", "text/html"};
            return {200, "85.100.1.2\n", "text/plain"};
        });
        const QString adres = QStringLiteral("http://127.0.0.1:%1/ip").arg(deneme.port());
        EXPECT_EQ(DisIpBul(adres, d.denemeSayisi, 1), d.beklenen);
        EXPECT_EQ(int(deneme.istekler().size()), std::min(d.hataSayisi + 1, d.denemeSayisi));
    }
}

TEST_F(Giris, UnknownWorkstationGetsTheRequestFormThenEnds)
{
    // The form is modal: wait for its page, read address and content, then close it.
    QString adres, sayfa;
    // The login does not return while the modal form is open, so a timer polls every 20 ms for the
    // visible form. Once found, polling stops, the page load is awaited, its address and HTML are
    // read, and kapat is clicked so the login can go on.
    QTimer bekci;
    QObject::connect(&bekci, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<AccessRequestDialog *>(w); f && f->isVisible()) {
                bekci.stop();
                QObject::connect(f->sitem, &QWebEngineView::loadFinished, f, [&, f](bool) {
                    adres = f->sitem->url().toString(QUrl::FullyEncoded);
                    f->sitem->page()->toHtml([&, f](const QString &html) {
                        sayfa = html;
                        f->kapat->click();
                    });
                });
            }
    });
    bekci.start(20);
    LoginDialog form(nullptr, bagc_, bilgi_, ortam(*sunucu, "BILINMEYEN"));
    girisYap(form, "DEMO", "1234");
    // The unknown workstation ends the program exactly once after the form. The form's address
    // carries carino 0, a blank user encoded as %20, and the workstation id.
    EXPECT_EQ(kayit_.bitis, 1);
    EXPECT_TRUE(sayfa.contains("<form")) << sayfa.left(300).toStdString();
    EXPECT_EQ(adres, sunucu->webTaban() + "formmailgonder.aspx?carino=0&kullanici=%20&id=BILINMEYEN");
}

TEST(DosyaIndir, ProgressTextUnderTurkishSettings)
{
    // 10 MiB in total: half shows as 5,00/10,00 Mb with the Turkish decimal comma, and a quarter
    // as 2.50/10.00 under US English, so Mb here is 1024 × 1024 bytes.
    const qint64 on = 10 * 1024 * 1024;
    EXPECT_EQ(UpdateDownloadDialog::IlerlemeMetni(on / 2, on, QLocale(QLocale::Turkish, QLocale::Turkey)),
              QStringLiteral("Bilgi: %50,00  İndirilen: 5,00/10,00 Mb"));
    EXPECT_EQ(UpdateDownloadDialog::IlerlemeMetni(on / 4, on, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("Bilgi: %25.00  İndirilen: 2.50/10.00 Mb"));
    EXPECT_TRUE(UpdateDownloadDialog::BildirimMetni(4).endsWith("Version: 4-3"));
}

// Only a whole download with a success status is saved and started; an error
// page ends the program with the error. Esc and closing the window do nothing
// while the download runs.
TEST(DosyaIndir, OnlyASuccessfulDownloadIsStartedAndNothingClosesTheWindow)
{
    // Each status is served after 400 ms, so the dialog is still downloading when Esc and close
    // are tried.
    const struct {
        int durum;
        bool kuruldu;
    } durumlar[] = {{200, true}, {404, false}, {500, false}};
    uygulama();
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.durum);
        DenemeSunucusu site([&](const AlinanIstek &) -> DenemeSunucusu::Cevap {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            if (d.durum != 200)
                return {d.durum, "<html>Sayfa bulunamadı</html>", "text/html"};
            return {200, "MZ yeni kurulum", "application/octet-stream"};
        });
        QTemporaryDir klasor;
        int bitis = 0;
        auto eskiSon = ProgramSonuAyarla([&] { ++bitis; });
        QStringList mesajlar;
        test::MesajYakalama yakalama([&](const MesajIstegi &i) {
            mesajlar << i.metin;
            return int(SonucTamam);
        });
        UpdateDownloadDialog dialog(
            nullptr, 4, QStringLiteral("http://127.0.0.1:%1/exe/OrvelSetup.exe").arg(site.port()), klasor.path());
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();  // what Alt+F4 asks for
        // While the download runs, Esc and close leave the dialog visible and the program not
        // ended; only the finished download ends it.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(bitis, 0);
        QTRY_VERIFY_WITH_TIMEOUT(bitis > 0, 20000);
        // A 200 status saves the file and accepts the dialog. A 404 or 500 saves nothing, rejects
        // the dialog and reports the HTTP status in one message.
        EXPECT_EQ(QFile::exists(dialog.KurulumDosyasi()), d.kuruldu);
        EXPECT_EQ(dialog.result(), d.kuruldu ? QDialog::Accepted : QDialog::Rejected);
        if (d.kuruldu) {
            EXPECT_TRUE(mesajlar.isEmpty()) << mesajlar.join(" | ").toStdString();
        } else {
            ASSERT_EQ(mesajlar.size(), 1);
            EXPECT_EQ(mesajlar[0], QStringLiteral("Hata Oluştu !\nHata: HTTP %1").arg(d.durum));
        }
        // The end action is restored on each pass, since eskiSon and the counter it replaced
        // belong to this case alone.
        ProgramSonuAyarla(eskiSon);
    }
}

TEST_F(Giris, OtherServerVersionsDownloadTheInstallerAndEnd)
{
    // Servers announcing client versions 2 and 4 both make the login download the installer and
    // end the program.
    for (const char *versiyon : {"2", "4"}) {
        SCOPED_TRACE(versiyon);
        TestSunucu::Secenekler s;
        s.ekServeArgumanlari = {"--client-version", versiyon};
        TestSunucu eski(s);
        // A 10 MB installer on the server, and a longer old one on the workstation.
        QByteArray kurulum(10 * 1024 * 1024, 'K');
        QFile k(eski.dizin() + "/OrvelSetup.exe");
        ASSERT_TRUE(k.open(QIODevice::WriteOnly));
        k.write(kurulum);
        k.close();
        GirisOrtami o = ortam(eski, eski.istasyon());
        QDir().mkpath(o.kurulumKlasoru);
        QFile yerel(o.kurulumKlasoru + "/OrvelSetup.exe");
        ASSERT_TRUE(yerel.open(QIODevice::WriteOnly));
        yerel.write(QByteArray(12 * 1024 * 1024, 'E'));
        yerel.close();

        // Resets the record, so the second version's pass starts with no messages and bitis at 0.
        kayit_ = {};
        LoginDialog form(nullptr, bagc_, bilgi_, o);
        girisYap(form, "DEMO", "1234");
        QTRY_VERIFY_WITH_TIMEOUT(kayit_.bitis > 0, 30000);
        EXPECT_TRUE(kayit_.mesajlar.isEmpty()) << kayit_.mesajlar.join(" | ").toStdString();
        ASSERT_TRUE(yerel.open(QIODevice::ReadOnly));
        EXPECT_EQ(yerel.readAll(), kurulum);  // replaced, not appended
        yerel.close();
    }
}

TEST_F(Giris, VersionThreeSkipsTheUpdate)
{
    LoginDialog form(nullptr, bagc_, bilgi_, ortam(*sunucu, sunucu->istasyon()));
    girisYap(form, "DEMO", "1234");
    // Against the suite's default server, the login is accepted without a program end, and nothing
    // is written to the install folder.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(kayit_.bitis, 0);
    EXPECT_FALSE(QFile::exists(dizin_.filePath("yerel/OrvelSetup.exe")));
}

}  // namespace
