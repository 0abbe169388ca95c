// The password-change request against a real orvel-server: the identity and the
// prefill, the nine required edits in order with their messages, the sixteen
// texts as typed, and a server that is down.
#include "client/messages/password_request_dialog.h"
#include "messages_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace orvel;
using namespace orvel::test;

namespace {

class SifreIstegiTest : public MesajTesti {
protected:
    // Lists the dialog's fourteen edits in the same order as the expected prefill list in the
    // first test.
    std::vector<QLineEdit *> edits(PasswordRequestDialog &d)
    {
        return {d.firmaadi, d.adres1, d.adres2,  d.ilce,         d.sehir, d.telefon, d.fax,
                d.vd,       d.vn,     d.yetkili, d.kullaniciadi, d.sifre, d.mail,    d.kargoambar};
    }
};

TEST_F(SifreIstegiTest, ShowsTheIdentityAndPrefillsTheNamedFields)
{
    PasswordRequestDialog d(nullptr, baglam);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Şifre Değiştirme İsteği"));
    EXPECT_EQ(d.lblid->text(), QStringLiteral("Bilgisayar ID: ") + sunucu->istasyon());
    // sbilgi gives firmaadi and kullaniciadi. cari gives the eight fields from adres1 to vn.
    // yetkili, sifre, mail and kargoambar start blank.
    const QStringList beklenen{sbilgi.CariAdi(),
                               cari.ADRES1(),
                               cari.ADRES2(),
                               cari.ILCE(),
                               cari.SEHIR(),
                               cari.TEL1(),
                               cari.FAX1(),
                               cari.VERGIDAIRESI(),
                               cari.VERGINO(),
                               "",
                               sbilgi.ADI(),
                               "",
                               "",
                               ""};
    const auto e = edits(d);
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i]->text(), beklenen[int(i)]) << e[i]->objectName().toStdString();
        EXPECT_FALSE(e[i]->isReadOnly());
    }
    // The wanted password is shown as typed, not masked.
    EXPECT_EQ(d.sifre->echoMode(), QLineEdit::Normal);
    // Building the dialog raises no message and leaves the connection closed afterwards.
    EXPECT_TRUE(yakalama.istekler.empty());
    EXPECT_FALSE(bagc.Connected());
}

TEST_F(SifreIstegiTest, PrefillWithoutAServerLeavesOnlyTheSessionFields)
{
    // Stopped before the dialog is built, so its prefill call finds no server while the session
    // fields still fill in.
    sunucuyuDurdur();
    PasswordRequestDialog d(nullptr, baglam);
    EXPECT_EQ(d.firmaadi->text(), sbilgi.CariAdi());
    EXPECT_EQ(d.kullaniciadi->text(), sbilgi.ADI());
    EXPECT_EQ(d.lblid->text(), QStringLiteral("Bilgisayar ID: ") + sunucu->istasyon());
    for (QLineEdit *e : edits(d)) {
        if (e != d.firmaadi && e != d.kullaniciadi) {
            EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
        }
    }
    // The count is checked exactly, with the cannot-connect text as the last message.
    ASSERT_EQ(yakalama.istekler.size(), 12u);
    EXPECT_EQ(yakalama.istekler.back().metin, kKurulamiyor);
}

// Each required edit, blank, stops the send with its own message until it is
// filled; the request then carries every text as typed, blanks included.
TEST_F(SifreIstegiTest, RequiredEditsInOrderThenTheRequestAsTyped)
{
    PasswordRequestDialog d(nullptr, baglam);
    d.show();
    // Each required edit, the warning it raises when blank, and the value typed once that warning
    // is seen, in the order the dialog checks them.
    const struct {
        QLineEdit *edit;
        QString mesaj, deger;
    } zorunlu[] = {
        {d.firmaadi, "Firma Adı boş olamaz !", "  Öncü Oto "},
        {d.adres1, "Adres boş olamaz !", "Sanayi Sitesi 4. Blok"},
        {d.ilce, "İlçe Adı boş olamaz !", "Osmangazi"},
        {d.sehir, "Şehir Adı boş olamaz !", "Bursa"},
        {d.telefon, "Telefon  boş olamaz !", "0224 111 22 33"},
        {d.yetkili, "Yetkili  boş olamaz !", "Ayşe Işık"},
        {d.kullaniciadi, "Kullanıcı  boş olamaz !", "DEMO"},
        {d.sifre, "Şifre  boş olamaz !", "Yeni\"Şifre 9"},
        {d.mail, "Mail  boş olamaz !", "ayse@example.com"},
    };
    // Two spaces must count as blank, so the dialog trims before it checks.
    for (const auto &z : zorunlu)
        z.edit->setText(QStringLiteral("  "));
    // The optional edits are emptied to show that a blank optional field never stops the send.
    for (QLineEdit *e : {d.adres2, d.fax, d.vd, d.vn, d.kargoambar})
        e->clear();
    // Each click must give exactly one warning, for the first edit still blank, with focus and a
    // selection on it. Filling that edit then exposes the next one.
    for (const auto &z : zorunlu) {
        yakalama.istekler.clear();
        d.sendButton->click();
        ASSERT_EQ(yakalama.metinler(), QStringList{z.mesaj});
        EXPECT_EQ(yakalama.istekler[0].tip, Uyari);
        EXPECT_EQ(d.focusWidget(), z.edit);
        EXPECT_TRUE(z.edit->hasSelectedText());
        z.edit->setText(z.deger);
    }
    // None of the nine refused clicks wrote to the outbox.
    EXPECT_TRUE(giden().empty());

    yakalama.istekler.clear();
    d.sendButton->click();
    EXPECT_EQ(yakalama.metinler(), QStringList{"İsteğiniz Gönderildi!"});
    EXPECT_EQ(yakalama.istekler[0].tip, Bilgi);
    // The dialog stays open after a successful send.
    EXPECT_TRUE(d.isVisible());
    const auto satirlar = giden();
    ASSERT_EQ(satirlar.size(), 1u);
    const QVariantMap &m = satirlar[0];
    EXPECT_EQ(m["tur"], "ISTEK");
    // Values are stored untrimmed, as the spaces around firmaadi show, and the blank optional
    // edits are stored as empty strings.
    const std::pair<const char *, QString> beklenen[] = {
        {"bilgisayarid", sunucu->istasyon()},
        {"baslik", "Şifre Değiştirme İsteği"},
        {"firmaadi", "  Öncü Oto "},
        {"adres1", "Sanayi Sitesi 4. Blok"},
        {"adres2", ""},
        {"ilce", "Osmangazi"},
        {"sehir", "Bursa"},
        {"telefon", "0224 111 22 33"},
        {"fax", ""},
        {"vd", ""},
        {"vn", ""},
        {"yetkili", "Ayşe Işık"},
        {"kullaniciadi", "DEMO"},
        {"mail", "ayse@example.com"},
        {"kargoambar", ""},
    };
    for (const auto &[kolon, deger] : beklenen)
        EXPECT_EQ(m[kolon].toString(), deger) << kolon;
    // The wanted password is kept as its hash only.
    EXPECT_TRUE(m["sifre"].toString().startsWith(QLatin1String("$argon2id$"))) << m["sifre"].toString().toStdString();
    // Besides being a hash, the stored value must not contain the typed text.
    EXPECT_FALSE(m["sifre"].toString().contains(QStringLiteral("Şifre")));
    // The connection is closed again after the send.
    EXPECT_FALSE(bagc.Connected());
}

TEST_F(SifreIstegiTest, SendWithoutAServerShowsNoSuccess)
{
    PasswordRequestDialog d(nullptr, baglam);
    // These three are blank after prefill. The other required edits were filled by the prefill
    // while the server was up, so the send passes the checks and goes out.
    d.yetkili->setText(QStringLiteral("Yetkili"));
    d.sifre->setText(QStringLiteral("1"));
    d.mail->setText(QStringLiteral("a@b.c"));
    // Stopped only after the dialog is built, so the prefill succeeds and only the send fails.
    sunucuyuDurdur();
    d.sendButton->click();
    ASSERT_EQ(yakalama.istekler.size(), 12u);
    EXPECT_EQ(yakalama.istekler.back().metin, kKurulamiyor);
    // A failed send must not also report success.
    EXPECT_FALSE(yakalama.metinler().contains(QStringLiteral("İsteğiniz Gönderildi!")));
}

}  // namespace
