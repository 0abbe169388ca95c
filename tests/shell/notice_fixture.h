#pragma once
// A logged-in main window against a real orvel-server (or a scripted stand-in),
// for the notices, the announcements page and the opening screens.
#include "client/catalogue/stock_page.h"
#include "client/common/application.h"
#include "client/common/background_task.h"
#include "client/common/message_dialog.h"
#include "client/orders/basket_page.h"
#include "client/remote/call_frames.h"
#include "client/shell/main_window.h"
#include "support/message_capture.h"
#include "support/modal_wait.h"
#include "support/scripted_server.h"
#include "support/test_application.h"
#include "support/test_server.h"
#include "support/test_session.h"
#include "support/wait.h"

#include <QApplication>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace orvel::test {

inline Application &bildirimUygulamasi()
{
    return TestUygulamasi<Application>("notices_test");
}

class BildirimTesti : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bildirimUygulamasi();
        BaglantiAcBeklemesiAyarla(std::chrono::milliseconds(1));
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }

    void TearDown() override
    {
        gorevlerBitsin();
        f.reset();
        vt.reset();
        sunucu.reset();
    }

    // Waits for the background tasks while the UI thread takes their hand-offs.
    static void gorevlerBitsin()
    {
        EXPECT_TRUE(bekle([] { return GorevHavuzu().activeThreadCount() == 0; }, 30000));
        QCoreApplication::processEvents();
    }

    // A real server, its database open for the test, and the window logged in
    // as its demo dealer.
    void gercekSunucu()
    {
        sunucu = std::make_unique<TestSunucu>();
        vt = std::make_unique<SunucuVeritabani>(sunucu->veritabani());
        pencereAc(sunucu->rpcPort());
        f->sbilgi = OturumAc(f->bagc, sunucu->istasyon());
        ASSERT_EQ(f->sbilgi.ADI(), "DEMO");
    }

    void pencereAc(int port)
    {
        Endpoints uclar;
        uclar.serverHost = QStringLiteral("127.0.0.1");
        uclar.serverPort = port;
        uclar.webBase = QStringLiteral("http://127.0.0.1:1/");
        f = std::make_unique<MainWindow>(uclar);
        f->resize(1400, 800);
        f->show();
        QCoreApplication::processEvents();
    }

    // Runs a start-up loader on a worker, as the start-up task does, and waits.
    void yukle(void (*yukleyici)(MainWindow &))
    {
        bool bitti = false;
        GorevBaslat([this, yukleyici] { yukleyici(*f); }, [&] { bitti = true; });
        ASSERT_TRUE(bekle([&] { return bitti; }, 30000));
    }

    void sql(const QString &komut, const QVariantList &degerler = {}) { vt->calistir(komut, degerler); }

    QVariant deger(const QString &sorgu, const QVariantList &degerler = {}) { return vt->deger(sorgu, degerler); }

    QString sekme(QWidget *sayfa) const { return f->tabs->tabText(f->tabs->indexOf(sayfa)); }

    // Waits for the stock search the link started.
    bool aramaBitti(QSignalSpy &spy) { return !spy.isEmpty() || spy.wait(30000); }

    MesajYakalama mesajlar;
    std::unique_ptr<TestSunucu> sunucu;
    std::unique_ptr<SunucuVeritabani> vt;
    std::unique_ptr<MainWindow> f;
};

}  // namespace orvel::test
