/*
 * Sets up each messages test with a fresh test server holding 30 items, a session opened over
 * bagc, and the account record fetched by MobilCariBilgisiGetir. SetUp asserts that the session's
 * workstation matches the server, that ADRES1 is filled and that SIFRE comes back empty.
 * SetUpTestSuite creates the application once for the whole suite and sets the connection-open
 * wait. giden reads the outbox table through its own database handle. sunucuyuDurdur lets a test
 * take the server away mid-test.
 */
#pragma once
// A real orvel-server with the demo data, the demo dealer's session record, the
// server's outbox open for reading, and messages captured.
#include "client/common/application.h"
#include "client/common/client_context.h"
#include "client/orders/basket.h"
#include "client/remote/call_frames.h"
#include "support/message_capture.h"
#include "support/test_application.h"
#include "support/test_server.h"
#include "support/test_session.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <memory>

namespace orvel::test {

class MesajTesti : public ::testing::Test {
protected:
    // Runs once for the whole suite, before the first SetUp.
    static void SetUpTestSuite()
    {
        TestUygulamasi<Application>("messages_test");
        BaglantiAcBeklemesiAyarla(std::chrono::milliseconds(1));
    }

    void SetUp() override
    {
        TestSunucu::Secenekler s;
        s.kalemSayisi = 30;
        sunucu = std::make_unique<TestSunucu>(s);
        vt = std::make_unique<SunucuVeritabani>(sunucu->veritabani());
        sbilgi = OturumAc(bagc, sunucu->rpcPort(), sunucu->istasyon());
        // An ASSERT failing here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(ArayuzCagrisi(
            bagc, [&](TServerMethods1Client &p) { cari = *p.MobilCariBilgisiGetir(0, sunucu->istasyon()); }));
        ASSERT_EQ(sbilgi.BILGISAYARID(), sunucu->istasyon());
        ASSERT_FALSE(cari.ADRES1().isEmpty());
        EXPECT_TRUE(cari.SIFRE().isEmpty()) << "a password never leaves the server";
    }

    void TearDown() override
    {
        // Released in reverse order of construction: vt was opened on the server's database, so it
        // goes before sunucu.
        vt.reset();
        sunucu.reset();
    }

    // The outbox rows, oldest first, as column name → value.
    std::vector<QVariantMap> giden()
    {
        // Each row becomes a map keyed by column name, so a test can look up a column without
        // knowing its index. An empty table yields an empty vector.
        QSqlQuery q(vt->db());
        EXPECT_TRUE(q.exec("SELECT * FROM giden_posta ORDER BY sirano"));
        std::vector<QVariantMap> satirlar;
        while (q.next()) {
            QVariantMap m;
            for (int i = 0; i < q.record().count(); ++i)
                m[q.record().fieldName(i)] = q.value(i);
            satirlar.push_back(m);
        }
        return satirlar;
    }

    // The server stops; the port stays as the connection knows it.
    void sunucuyuDurdur() { sunucu->durdur(); }

    std::unique_ptr<TestSunucu> sunucu;
    std::unique_ptr<SunucuVeritabani> vt;
    Connection bagc;
    TSonucBilgisi sbilgi;
    TMobilCariBilgisi cari;
    Basket sepet;
    // Built from sbilgi, bagc and sepet. These are declared above it, so they are initialized
    // first.
    ClientContext baglam{sbilgi, bagc, sepet, {}, {}};
    MesajYakalama yakalama;
};

// The tests expect this as the last captured message whenever the server cannot be reached.
inline const QString kKurulamiyor = QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

}  // namespace orvel::test
