/*
 * Tests how GorevBaslat, ArayuzdeCalistir and PageLoader split work between a worker thread from
 * GorevHavuzu and the application's UI thread, and how their failures reach the message presenter.
 * GorevTest replaces the presenter with a capture that appends each request to a mutex-guarded
 * log, next to the tests' own markers. The log's order is the main evidence. Each test starts a
 * task, waits with bekle until the expected entries exist, then runs pending events so queued
 * messages land before the log is compared. TearDown drains the pool and the event queue so no
 * worker or posted message leaks into the next test.
 */
#include "client/common/application.h"
#include "client/common/background_task.h"
#include "client/common/message_dialog.h"
#include "client/common/page_loader.h"
#include "client/common/program_exit.h"
#include "support/message_capture.h"
#include "support/test_application.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

using namespace orvel;

namespace {

// Every test and the fixture go through this one accessor, so a single application object named
// "test_gorev" exists before any task posts work back to the UI thread.
Application &uygulama()
{
    return test::TestUygulamasi<Application>("test_gorev");
}

using test::bekle;

// Records what reaches the message presenter, in order, into a shared log.
class GorevTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uygulama();
        QCoreApplication::setApplicationName("orvel-test");
    }
    void TearDown() override
    {
        // Workers may still be running or may have posted UI parts and error messages. Waiting for
        // the pool and then processing events delivers those before the log and capture are
        // destroyed.
        GorevHavuzu().waitForDone();
        QCoreApplication::processEvents();
    }
    void kaydet(const QString &s)
    {
        // Both worker threads and the UI thread write to the log, so every access takes the lock.
        std::lock_guard l(kilit);
        gunluk << s;
    }
    QStringList kayitlar()
    {
        std::lock_guard l(kilit);
        // Returns a copy taken under the lock, so callers compare a stable snapshot while a worker
        // may still append.
        return gunluk;
    }

    std::mutex kilit;
    QStringList gunluk;
    // Answers every request with SonucTamam so no real dialog blocks. A general error of type 1
    // with text "x" is logged as "mesaj:" + genelHata + ":1:x".
    test::MesajYakalama mesajlar{[this](const MesajIstegi &i) {
        kaydet(QString("mesaj:%1:%2:%3").arg(int(i.bicim)).arg(i.tip).arg(i.metin));
        return int(SonucTamam);
    }};
};

// Expected prefixes are built from the enum values, so the tests do not depend on their numeric
// values. paylasilanHata is "bicim:tip" for a shared message of type Hata.
const QString genelHata = QString::number(int(MesajIstegi::GenelHata));
const QString paylasilanHata = QString("%1:%2").arg(int(MesajIstegi::Paylasilan)).arg(int(Hata));
const QString baglantiMetni = QString::fromUtf8("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

TEST_F(GorevTest, IsciHavuzdaArayuzKismiArayuzIsParcagindaSonraCalisir)
{
    QThread *arayuz = QThread::currentThread();
    // Atomic because the worker writes it and the UI thread reads it.
    std::atomic<QThread *> isciParcagi{nullptr};
    bool bitti = false;
    GorevBaslat(
        [&] {
            isciParcagi = QThread::currentThread();
            kaydet("arka");
        },
        [&] {
            EXPECT_EQ(QThread::currentThread(), arayuz);
            kaydet("on");
            bitti = true;
        });
    ASSERT_TRUE(bekle([&] { return bitti; }));
    EXPECT_NE(isciParcagi.load(), arayuz);
    // "arka" before "on" shows the UI part runs only after the worker part has returned.
    EXPECT_EQ(kayitlar(), QStringList({"arka", "on"}));
}

TEST_F(GorevTest, IscininHatasiArayuzKismindanSonraGenelHataEkranindaGorunur)
{
    GorevBaslat([] { throw std::runtime_error("Uzak yöntem hatası: stok bulunamadı"); }, [&] { kaydet("on"); });
    ASSERT_TRUE(bekle([&] { return kayitlar().size() >= 2; }));
    // The error message is queued after the UI part. This extra round of events makes sure nothing
    // further arrives before the exact comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(kayitlar(), QStringList({"on", "mesaj:" + genelHata + ":1:Uzak yöntem hatası: stok bulunamadı"}));
}

TEST_F(GorevTest, ProgramSonuHataSayilmaz)
{
    bool bitti = false;
    // A ProgramExit thrown by the worker is not reported. Five rounds of events give any queued
    // message a chance to appear before the log is checked for emptiness.
    GorevBaslat([] { throw ProgramExit{}; }, [&] { bitti = true; });
    ASSERT_TRUE(bekle([&] { return bitti; }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(kayitlar().isEmpty()) << kayitlar().join("|").toStdString();
}

TEST_F(GorevTest, BaglamSilininceArayuzKismiAtlanirHataYineGosterilir)
{
    auto *baglam = new QObject;
    QSemaphore baslasin;
    bool onCalisti = false;
    GorevBaslat(
        [&] {
            // The semaphore holds the worker until the context has been deleted, so the deletion
            // always happens before the throw.
            baslasin.acquire();
            throw std::runtime_error("geç kalan hata");
        },
        [&] { onCalisti = true; }, baglam);
    delete baglam;
    baslasin.release();
    ASSERT_TRUE(bekle([&] { return !kayitlar().isEmpty(); }));
    // With its context gone the UI part is skipped, but the worker's error is still shown.
    EXPECT_FALSE(onCalisti);
    EXPECT_EQ(kayitlar(), QStringList({"mesaj:" + genelHata + ":1:geç kalan hata"}));
}

TEST_F(GorevTest, ArayuzdeCalistirIsciyiBekletirVeHatayiIsciyeVerir)
{
    QLabel etiket;
    std::atomic<bool> bitti{false};
    QString okunan, yakalanan;
    GorevBaslat([&] {
        // ArayuzdeCalistir blocks the worker until the closure has run on the UI thread, so the
        // label can be touched safely and read back right after.
        ArayuzdeCalistir([&] {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            etiket.setText("Kullanıcı: ALİ");
        });
        // The worker resumes only after the UI thread applied the text.
        ArayuzdeCalistir([&] { okunan = etiket.text(); });
        try {
            // An exception thrown inside the UI closure is rethrown in the worker. Because it is
            // caught there, nothing reaches the presenter, as the empty log below confirms.
            ArayuzdeCalistir([] { throw std::runtime_error("arayüzde hata"); });
        } catch (const std::exception &e) {
            yakalanan = QString::fromUtf8(e.what());
        }
        bitti = true;
    });
    ASSERT_TRUE(bekle([&] { return bitti.load(); }));
    EXPECT_EQ(okunan, "Kullanıcı: ALİ");
    EXPECT_EQ(yakalanan, "arayüzde hata");
    EXPECT_TRUE(kayitlar().isEmpty());
}

// A page with a busy indicator, a control and a detachable view.
struct SahteSayfa {
    QLabel mesgul, denetim;
    QStringList olaylar;
    bool bagli = true;
    // The loader gets the busy indicator, the control to disable, and detach and attach callbacks.
    // The callbacks record their order in olaylar and track bagli.
    PageLoader yukleyici{{&mesgul, &denetim,
                          [this] {
                              bagli = false;
                              olaylar << "ayir";
                          },
                          [this] {
                              bagli = true;
                              olaylar << "bagla";
                          }}};
    SahteSayfa()
    {
        // Starts in the idle state, busy hidden and control shown, so the load's changes and their
        // undoing can be observed.
        mesgul.hide();
        denetim.show();
    }
};

TEST_F(GorevTest, SayfaYuklemeBaglantiHatasiniBirKezGosterir)
{
    SahteSayfa s;
    bool gorunur = false, etkin = true, bagli = true;
    bool bitti = false;
    QObject::connect(&s.yukleyici, &PageLoader::bitti, [&](bool h) {
        EXPECT_TRUE(h);
        bitti = true;
    });
    s.yukleyici.Yukle(
        [&] {
            // Reads the page state from the UI thread while the load is running: busy shown,
            // control disabled, view detached.
            ArayuzdeCalistir([&] {
                gorunur = !s.mesgul.isHidden();
                etkin = s.denetim.isEnabled();
                bagli = s.bagli;
            });
            return true;  // connection could not be opened
        },
        [&] { s.olaylar << "sonra"; });
    ASSERT_TRUE(bekle([&] { return bitti && !kayitlar().isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(gorunur);
    EXPECT_FALSE(etkin);
    EXPECT_FALSE(bagli);
    // The view is attached again before the page's own after-part runs.
    EXPECT_EQ(s.olaylar, QStringList({"ayir", "bagla", "sonra"}));
    EXPECT_TRUE(s.mesgul.isHidden());
    EXPECT_TRUE(s.denetim.isEnabled());
    // A true result is reported exactly once, as a shared message of type Hata with the connection
    // text.
    EXPECT_EQ(kayitlar(), QStringList({"mesaj:" + paylasilanHata + ":" + baglantiMetni}));
    EXPECT_FALSE(s.yukleyici.calisiyor());
}

TEST_F(GorevTest, SayfaYuklemeIstisnasiDenetimlerAcildiktanSonraGosterilir)
{
    SahteSayfa s;
    s.yukleyici.Yukle([]() -> bool { throw std::runtime_error("SQL hatası"); },
                      [&] { kaydet(QString("sonra:%1").arg(s.denetim.isEnabled())); });
    ASSERT_TRUE(bekle([&] { return kayitlar().size() >= 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(kayitlar(), QStringList({"sonra:1", "mesaj:" + genelHata + ":1:SQL hatası"}));
    EXPECT_TRUE(s.mesgul.isHidden());
    EXPECT_TRUE(s.bagli);
}

// A page part that fails after the load still ends the load: the error is shown
// and the page loads again next time.
TEST_F(GorevTest, SayfaninKendiKismiHataVerseDeYuklemeBiter)
{
    SahteSayfa s;
    // The after-part throws, yet the load still ends: busy hidden, control enabled, not running.
    s.yukleyici.Yukle([] { return false; }, [] { throw std::runtime_error("sütun yok"); });
    ASSERT_TRUE(bekle([&] { return !kayitlar().isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(kayitlar(), QStringList({"mesaj:" + genelHata + ":1:sütun yok"}));
    EXPECT_FALSE(s.yukleyici.calisiyor());
    EXPECT_TRUE(s.mesgul.isHidden());
    EXPECT_TRUE(s.denetim.isEnabled());

    bool ikinci = false;
    // A second load on the same loader must run again, proving the failed one left no stale
    // running state.
    s.yukleyici.Yukle([] { return false; }, [&] { ikinci = true; });
    EXPECT_TRUE(bekle([&] { return ikinci; }));
}

TEST_F(GorevTest, CalisirkenIstenenYuklemeSirayaGirerVeSonuncusuKalir)
{
    SahteSayfa s;
    QSemaphore birinciBitsin;
    std::atomic<int> ayniAnda{0}, enCok{0};
    QStringList calisan;
    std::mutex calisanKilidi;
    auto yukleyici = [&](QString ad, bool bekle) {
        return [&, ad, bekle] {
            // ayniAnda counts loaders running at the same time, and enCok keeps its peak. A peak
            // of 1 proves no two loads overlapped.
            int n = ++ayniAnda;
            enCok = std::max(enCok.load(), n);
            if (bekle)
                birinciBitsin.acquire();
            {
                std::lock_guard l(calisanKilidi);
                calisan << ad;
            }
            --ayniAnda;
            return false;
        };
    };
    int bitenler = 0;
    QObject::connect(&s.yukleyici, &PageLoader::bitti, [&](bool) { ++bitenler; });
    // Load "1" blocks on the semaphore. "2" and "3" arrive while it runs, so they queue, and "3"
    // replaces "2", giving the runs "1" then "3".
    s.yukleyici.Yukle(yukleyici("1", true));
    s.yukleyici.Yukle(yukleyici("2", false));
    s.yukleyici.Yukle(yukleyici("3", false));
    EXPECT_TRUE(s.yukleyici.bekleyenVar());
    birinciBitsin.release();
    // bitti fires once per load that actually ran: two here, none for the replaced "2".
    ASSERT_TRUE(bekle([&] { return bitenler == 2 && !s.yukleyici.calisiyor(); }));
    EXPECT_EQ(calisan, QStringList({"1", "3"}));
    EXPECT_EQ(enCok.load(), 1);
    EXPECT_FALSE(s.yukleyici.bekleyenVar());
    EXPECT_TRUE(s.mesgul.isHidden());
    EXPECT_TRUE(kayitlar().isEmpty());
}

TEST_F(GorevTest, OlayIsleyicidenKacanHataGosterilirProgramSurer)
{
    QObject alici;
    // An exception escaping a queued handler is shown as a general error. The next queued call
    // still runs afterwards, so the event loop survives.
    QMetaObject::invokeMethod(
        &alici, [] { throw std::runtime_error("işleyicide hata"); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &alici, [&] { kaydet("sonraki olay"); }, Qt::QueuedConnection);
    ASSERT_TRUE(bekle([&] { return kayitlar().size() >= 2; }));
    EXPECT_EQ(kayitlar(), QStringList({"mesaj:" + genelHata + ":1:işleyicide hata", "sonraki olay"}));
}

}  // namespace
