#pragma once
// A real orvel-server with the demo data behind a relay that keeps every call,
// the representative (kind 2) logged in on the demo dealer's account, the
// documents folder in a temporary home and the program end and document
// opener observed.
#include "client/common/application.h"
#include "client/common/document_opener.h"
#include "client/common/program_exit.h"
#include "client/remote/call_frames.h"
#include "support/message_capture.h"
#include "support/recording_relay.h"
#include "support/test_application.h"
#include "support/test_server.h"
#include "support/test_session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace orvel::test {

inline QTemporaryDir &ev()
{
    static QTemporaryDir d;
    return d;
}

class TemsilciTesti : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qputenv("HOME", ev().path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        TestUygulamasi<Application>("reps_test");
        BaglantiAcBeklemesiAyarla(std::chrono::milliseconds(1));
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }

    void SetUp() override
    {
        TestSunucu::Secenekler s;
        s.kalemSayisi = 60;
        sunucu = std::make_unique<TestSunucu>(s);
        aktarici = std::make_unique<RecordingRelay>(sunucu->rpcPort(),
                                                    [this](const AlinanIstek &i, DenemeSunucusu::Cevap &cevap) {
                                                        if (cevapDegistir && cevap.durum != 502)
                                                            cevap.govde = cevapDegistir(i.metod, cevap.govde);
                                                    });
        // The representative (kind 2) working for the demo dealer's account.
        const TSonucBilgisi bayi = OturumAc(bagc, aktarici->port(), sunucu->istasyon());
        sbilgi = OturumAc(bagc, "DEMO-TEMSILCI");
        ASSERT_EQ(sbilgi.MusteriTipi(), 2);
        sbilgi.setCARINO(bayi.CARINO());
        sbilgi.setcarikod(bayi.carikod());
        sbilgi.setCariAdi(bayi.CariAdi());
        eskiSon = ProgramSonuAyarla([this] { ++bitisler; });
        eskiAcici = BelgeAciciAyarla([this](const QString &dosya) { acilanlar << dosya; });
    }

    void TearDown() override
    {
        ProgramSonuAyarla(eskiSon);
        BelgeAciciAyarla(eskiAcici);
        aktarici.reset();
        sunucu.reset();
    }

    // Runs a statement on the server's database (the data a case needs).
    void veritabaninda(const QString &sql) const { SunucuVeritabani(sunucu->veritabani()).calistir(sql); }

    // The parameters of every call of `metod` the relay has passed, in order.
    std::vector<QJsonArray> cagrilar(const std::string &metod) const { return aktarici->calls(metod); }

    std::unique_ptr<TestSunucu> sunucu;
    std::unique_ptr<RecordingRelay> aktarici;
    // Rewrites an answer of the real server (method, body) before the client gets it.
    std::function<std::string(const std::string &, const std::string &)> cevapDegistir;
    Connection bagc;
    TSonucBilgisi sbilgi;
    int bitisler = 0;
    QStringList acilanlar;
    MesajYakalama yakalama;

private:
    std::function<void()> eskiSon;
    BelgeAcici eskiAcici;
};

}  // namespace orvel::test
