/*
 * Tests the message layer. MesajGoster shows a modal box through the current presenter, and
 * MesajKutusuOlustur builds the QMessageBox for a MesajIstegi without showing it. GenelHataMesaji
 * turns an error text into a general-error request. Only the first test runs a real modal box and
 * answers it with simulated keys. The others build boxes directly, or capture requests with
 * MesajYakalama, and inspect title, icon, buttons and default button.
 */
#include "client/common/message_dialog.h"
#include "support/message_capture.h"
#include "support/test_application.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace orvel;

namespace {

QApplication &uygulama()
{
    return test::TestUygulamasi("test_mesaj");
}

// The real dialog, once: kind question, yes and no, focus on "no"; Enter answers it.
TEST(MesajGoster, GercekSoruKutusuHayirOdakliEnterYediDoner)
{
    uygulama();
    // An empty presenter makes MesajGoster build and run the real box instead of a capture.
    MesajSunucuAyarla({});
    QString baslik, odakYazisi, metin;
    QStringList dugmeler;
    int yaziBoyu = 0;
    // Should the answer below not come, a failure closes whatever modal window is open
    // after a few seconds, so that the test fails instead of waiting forever.
    QTimer bekci;
    bekci.setSingleShot(true);
    QObject::connect(&bekci, &QTimer::timeout, [] {
        ADD_FAILURE() << "the question box was still open";
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
    });
    bekci.start(10000);
    // MesajGoster blocks in the box's modal loop, so this zero-delay timer fires only once the box
    // is up. Parenting it to bekci ties it to the watchdog's lifetime.
    QTimer::singleShot(0, &bekci, [&] {
        auto *kutu = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(kutu, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(kutu));
        baslik = kutu->windowTitle();
        metin = kutu->text();
        yaziBoyu = kutu->font().pointSize();
        for (auto *b : kutu->buttons())
            dugmeler << b->text();
        QWidget *odak = QApplication::focusWidget();
        if (auto *b = qobject_cast<QPushButton *>(odak))
            odakYazisi = b->text();
        // Enter goes to the focused button, or to the box if nothing has focus, so the answer
        // shows where focus landed.
        QTest::keyClick(odak ? odak : kutu, Qt::Key_Return);
    });
    // The focus argument 1 here selects "Hayır", as the checks below confirm.
    int sonuc = MesajGoster("Programdan Çıkmak İstiyor musunuz ?", Soru, DugmeEvet | DugmeHayir, 1);
    bekci.stop();
    // 7 is what MesajGoster returned when "Hayır" was chosen with Enter.
    EXPECT_EQ(sonuc, 7);
    EXPECT_EQ(baslik, "Soru");
    EXPECT_EQ(metin, "Programdan Çıkmak İstiyor musunuz ?");
    EXPECT_EQ(odakYazisi, "Hayır");
    EXPECT_EQ(yaziBoyu, 15);
    dugmeler.sort();
    EXPECT_EQ(dugmeler, QStringList({"Evet", "Hayır"}));
}

// One expected layout: the request's type, button flags and focus value, paired with the title,
// icon, button texts and default-button text the built box must show.
struct Kutu {
    int tip, dugmeler, odak;
    const char *baslik;
    QMessageBox::Icon ikon;
    QStringList yazilar;
    const char *odakYazisi;
};

class MesajKutusuTest : public ::testing::TestWithParam<Kutu> {};

TEST_P(MesajKutusuTest, BaslikIkonDugmelerVeOdak)
{
    uygulama();
    const Kutu &k = GetParam();
    MesajIstegi istek;
    istek.metin = "metin";
    istek.tip = k.tip;
    istek.dugmeler = k.dugmeler;
    istek.odak = k.odak;
    std::unique_ptr<QMessageBox> kutu(MesajKutusuOlustur(istek));
    EXPECT_EQ(kutu->windowTitle(), QString::fromUtf8(k.baslik));
    EXPECT_EQ(kutu->icon(), k.ikon);
    QStringList yazilar;
    for (auto *b : kutu->buttons())
        yazilar << b->text();
    yazilar.sort();
    QStringList beklenen = k.yazilar;
    // Both lists are sorted, so only which buttons exist is checked, not their order.
    beklenen.sort();
    EXPECT_EQ(yazilar, beklenen);
    auto *varsayilan = kutu->defaultButton();
    ASSERT_NE(varsayilan, nullptr);
    // The default button's text shows where the request's focus value landed.
    EXPECT_EQ(varsayilan->text(), QString::fromUtf8(k.odakYazisi));
}

INSTANTIATE_TEST_SUITE_P(
    Turler, MesajKutusuTest,
    ::testing::Values(Kutu{Uyari, DugmeTamam, 2, "Uyarı", QMessageBox::Warning, {"Tamam"}, "Tamam"},
                      Kutu{Hata, DugmeTamam, 2, "Hata", QMessageBox::Critical, {"Tamam"}, "Tamam"},
                      Kutu{Bilgi, DugmeTamam, 2, "Bilgi", QMessageBox::Information, {"Tamam"}, "Tamam"},
                      Kutu{Soru, DugmeEvet | DugmeHayir, 0, "Soru", QMessageBox::Question, {"Evet", "Hayır"}, "Evet"},
                      Kutu{Uyari,
                           DugmeVazgec | DugmeIptal | DugmeTekrar | DugmeAtla,
                           5,
                           "Uyarı",
                           QMessageBox::Warning,
                           {"Vazgeç", "İptal", "Tekrar", "Atla"},
                           "Tekrar"}));

TEST(GenelHataMesaji, UygulamaBasligiAltindaHataMetni)
{
    uygulama();
    // The display name becomes the general-error box's title.
    QApplication::setApplicationDisplayName("Orvel Yedek Parça B2B");
    MesajIstegi alinan;
    {
        // The capture is scoped to this block. The box is then built from the captured request,
        // outside it.
        test::MesajYakalama yakalama;
        GenelHataMesaji("Bağlantı koptu");
        ASSERT_EQ(yakalama.istekler.size(), 1u);
        alinan = yakalama.istekler[0];
    }
    EXPECT_EQ(alinan.bicim, MesajIstegi::GenelHata);
    EXPECT_EQ(alinan.metin, "Bağlantı koptu");
    std::unique_ptr<QMessageBox> kutu(MesajKutusuOlustur(alinan));
    EXPECT_EQ(kutu->windowTitle(), "Orvel Yedek Parça B2B");
    EXPECT_EQ(kutu->icon(), QMessageBox::Critical);
    ASSERT_EQ(kutu->buttons().size(), 1);
}

}  // namespace
