/*
 * A gtest base for the account tests. The suite setup creates the test application once, shortens
 * a connection wait and makes Turkish the default locale. Each test then starts a TestSunucu with
 * 60 items, opens that server's database, logs in through bagc, stops unless the session name is
 * "DEMO", and shows a 1400×800 window. baglam ties the session info, the connection and the basket
 * together for the code under test, and mesajSayisi counts captured message requests of one
 * format.
 */
#pragma once
// A real orvel-server with the demo data, the demo dealer logged in, the
// server's database open for reading expectations, and messages captured.
#include "client/common/application.h"
#include "client/common/client_context.h"
#include "client/orders/basket.h"
#include "client/remote/call_frames.h"
#include "support/message_capture.h"
#include "support/test_application.h"
#include "support/test_server.h"
#include "support/test_session.h"

#include <QLocale>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace orvel::test {

class HesapTesti : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestUygulamasi<Application>("account_test");
        BaglantiAcBeklemesiAyarla(std::chrono::milliseconds(1));
        // The default locale sets the separators in every formatted number that the tests compare
        // as text.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }

    void SetUp() override
    {
        TestSunucu::Secenekler s;
        s.kalemSayisi = 60;
        sunucu = std::make_unique<TestSunucu>(s);
        vt = std::make_unique<SunucuVeritabani>(sunucu->veritabani());
        sbilgi = OturumAc(bagc, sunucu->rpcPort(), sunucu->istasyon());
        ASSERT_EQ(sbilgi.ADI(), "DEMO");
        pencere.resize(1400, 800);
        pencere.show();
    }

    void TearDown() override
    {
        // The database handle is released before the server it was opened from.
        vt.reset();
        sunucu.reset();
    }

    int mesajSayisi(MesajIstegi::Bicim bicim) const
    {
        return int(std::count_if(yakalama.istekler.begin(), yakalama.istekler.end(),
                                 [&](const MesajIstegi &m) { return m.bicim == bicim; }));
    }

    std::unique_ptr<TestSunucu> sunucu;
    std::unique_ptr<SunucuVeritabani> vt;
    Connection bagc;
    TSonucBilgisi sbilgi;
    Basket sepet;
    // This member is declared after sbilgi, bagc and sepet, so those already exist when it is
    // built from them.
    ClientContext baglam{sbilgi, bagc, sepet, {}, {}};
    QWidget pencere;
    MesajYakalama yakalama;
};

// Text that the tests expect in the last shared message when no connection can be made.
inline const QString kKurulamiyor = QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

}  // namespace orvel::test
