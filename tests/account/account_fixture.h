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

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace orvel::test {

class HesapTesti : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestUygulamasi<Uygulama>("account_test");
        BaglantiAcBeklemesiAyarla(std::chrono::milliseconds(1));
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }

    void SetUp() override
    {
        TestSunucu::Secenekler s;
        s.kalemSayisi = 60;
        sunucu = std::make_unique<TestSunucu>(s);
        vt = QSqlDatabase::addDatabase("QSQLITE", "hesaptest");
        vt.setDatabaseName(sunucu->veritabani());
        ASSERT_TRUE(vt.open());
        bagc.setHostName("127.0.0.1");
        bagc.setPort(QString::number(sunucu->rpcPort()));
        ASSERT_TRUE(ArayuzCagrisi(bagc, [&](TServerMethods1Client &p) { sbilgi = *p.BuyukGetir(sunucu->istasyon()); }));
        ASSERT_EQ(sbilgi.ADI(), "DEMO");
        pencere.resize(1400, 800);
        pencere.show();
    }

    void TearDown() override
    {
        vt.close();
        vt = QSqlDatabase();
        QSqlDatabase::removeDatabase("hesaptest");
        sunucu.reset();
    }

    // The first row of a query on the server's database.
    std::vector<QVariant> satir(const QString &sql, const QVariantList &degerler = {})
    {
        QSqlQuery q(vt);
        q.prepare(sql);
        for (const QVariant &d : degerler)
            q.addBindValue(d);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        std::vector<QVariant> v;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                v.push_back(q.value(i));
        return v;
    }
    QVariant sorgu(const QString &sql, const QVariantList &degerler = {})
    {
        const auto v = satir(sql, degerler);
        return v.empty() ? QVariant() : v.front();
    }

    int mesajSayisi(MesajIstegi::Bicim bicim) const
    {
        return int(std::count_if(yakalama.istekler.begin(), yakalama.istekler.end(),
                                 [&](const MesajIstegi &m) { return m.bicim == bicim; }));
    }

    std::unique_ptr<TestSunucu> sunucu;
    QSqlDatabase vt;
    Baglanti bagc;
    TSonucBilgisi sbilgi;
    Sepet sepet;
    ClientContext baglam{sbilgi, bagc, sepet, {}, {}};
    QWidget pencere;
    MesajYakalama yakalama;
};

inline const QString kKurulamiyor = QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

}  // namespace orvel::test
