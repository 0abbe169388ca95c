// The mail dialog against a real orvel-server: the body's comma-separated form,
// the two checks in order, the seventeen texts as the server stores them, a
// second send, a server that is down, and a dialog closed while it sends.
#include "client/common/background_task.h"
#include "client/messages/mail_dialog.h"
#include "messages_fixture.h"
#include "support/wait.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>

using namespace orvel;
using namespace orvel::test;

namespace {

// The text shown when a send fails, compared against the last captured request.
const QString kHata = QStringLiteral("Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !");

// VirgulluMetin joins lines with commas. A field is quoted when it is empty or holds a comma,
// quote or tab, and inner quotes are doubled: on "iki" üç becomes "on ""iki"" üç". Plain non-ASCII
// letters stay unquoted.
TEST(VirgulluMetin, QuotesWhatCouldBeReadAsASeparator)
{
    const struct {
        QStringList satirlar;
        QString beklenen;
    } durumlar[] = {
        {{"kelime", "", "iki kelime"}, R"(kelime,"","iki kelime")"},
        {{"a,b"}, R"("a,b")"},
        {{R"(on "iki" üç)"}, R"("on ""iki"" üç")"},
        {{"sekme\tli", "düz"}, "\"sekme\tli\",düz"},
        {{"şçğüöıİ", "x\"y"}, R"(şçğüöıİ,"x""y")"},
        {{""}, R"("")"},
    };
    for (const auto &d : durumlar)
        EXPECT_EQ(VirgulluMetin(d.satirlar), d.beklenen) << d.satirlar.join('|').toStdString();
}

class MailTest : public MesajTesti {
protected:
    void SetUp() override
    {
        MesajTesti::SetUp();
        // The dialog uses the fixture's connection context and is shown, so focus checks work.
        dialog = std::make_unique<MailDialog>(nullptr, baglam);
        dialog->show();
    }
    void TearDown() override
    {
        // The dialog is destroyed first, then pending workers and their posted messages are
        // drained, and only then does the base fixture tear down the server.
        dialog.reset();
        isciBitti();
        MesajTesti::TearDown();
    }

    // Sends and waits for the result message.
    void gonder()
    {
        const size_t once = yakalama.istekler.size();
        // Clicking disables the send button at once. It is enabled again only when the result has
        // been handled, which is what the wait relies on.
        dialog->sendButton->click();
        EXPECT_FALSE(dialog->sendButton->isEnabled());
        ASSERT_TRUE(bekle([&] { return dialog->sendButton->isEnabled(); }, 20000));
        ASSERT_GT(yakalama.istekler.size(), once);
    }

    // Workers hand their messages to this thread: wait for them by running its events.
    static void isciBitti()
    {
        // Waits until no pool thread is active, for up to 20 seconds, then runs events so the UI
        // parts the workers posted are delivered.
        EXPECT_TRUE(bekle([] { return GorevHavuzu().activeThreadCount() == 0; }, 20000));
        QCoreApplication::processEvents();
    }

    std::unique_ptr<MailDialog> dialog;
};

TEST_F(MailTest, OpensWithTheSubjectFocused)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Mail Gönder"));
    EXPECT_EQ(dialog->focusWidget(), dialog->baslik);
    EXPECT_EQ(dialog->konu->lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST_F(MailTest, SubjectIsCheckedBeforeTheBody)
{
    const struct {
        QString baslik, konu, mesaj;
        bool basliga;  // focus on the subject, else on the body
    } durumlar[] = {
        {"   ", "", "Lütfen Başlık Giriniz !", true},
        {"", "dolu gövde", "Lütfen Başlık Giriniz !", true},
        {"Fiyat", "  \n \t\n", "Lütfen Konu Giriniz !", false},
    };
    for (const auto &d : durumlar) {
        yakalama.istekler.clear();
        dialog->baslik->setText(d.baslik);
        dialog->konu->setPlainText(d.konu);
        dialog->sendButton->click();
        // Each failed check shows exactly one warning with an OK button, moves focus to the
        // failing field and keeps the button enabled. A whitespace-only field counts as empty.
        ASSERT_EQ(yakalama.istekler.size(), 1u) << d.mesaj.toStdString();
        EXPECT_EQ(yakalama.istekler[0].metin, d.mesaj);
        EXPECT_EQ(yakalama.istekler[0].tip, Uyari);
        EXPECT_EQ(yakalama.istekler[0].dugmeler, DugmeTamam);
        EXPECT_EQ(dialog->focusWidget(), d.basliga ? static_cast<QWidget *>(dialog->baslik) : dialog->konu);
        EXPECT_TRUE(dialog->sendButton->isEnabled());
    }
    isciBitti();
    // No check passed, so the server stored nothing.
    EXPECT_TRUE(giden().empty());
}

TEST_F(MailTest, SendsTheSeventeenTextsInOrderTwice)
{
    dialog->baslik->setText(QStringLiteral("Fiyat sorusu"));
    // The body splits into the lines "kelime", "" and "iki kelime". The trailing newline adds no
    // field, which gives kelime,"","iki kelime".
    dialog->konu->setPlainText(QStringLiteral("kelime\n\niki kelime\n"));
    gonder();
    EXPECT_EQ(yakalama.metinler(), QStringList{"Mail Gönderildi !"});
    EXPECT_EQ(yakalama.istekler.back().tip, Bilgi);
    // The fields are kept after a successful send, so the same mail goes out a second time.
    gonder();  // the text stays for another send

    const auto satirlar = giden();
    ASSERT_EQ(satirlar.size(), 2u);
    for (const QVariantMap &m : satirlar) {
        EXPECT_EQ(m["tur"], "MAIL");
        const QStringList beklenen{sunucu->istasyon(),
                                   "Fiyat sorusu",
                                   cari.CARIADI(),
                                   cari.ADRES1(),
                                   cari.ADRES2(),
                                   cari.ILCE(),
                                   cari.SEHIR(),
                                   cari.TEL1(),
                                   cari.FAX1(),
                                   cari.VERGIDAIRESI(),
                                   cari.VERGINO(),
                                   cari.YETKILI(),
                                   cari.KULLANICIADI(),
                                   "",  // the account password is sent, but the server keeps none
                                   cari.MAIL(),
                                   "",
                                   R"(kelime,"","iki kelime")"};
        const char *kolonlar[] = {"bilgisayarid", "baslik",  "firmaadi", "adres1",     "adres2", "ilce",
                                  "sehir",        "telefon", "fax",      "vd",         "vn",     "yetkili",
                                  "kullaniciadi", "sifre",   "mail",     "kargoambar", "konu"};
        // The 17 stored columns are compared by position with the expected values.
        for (int i = 0; i < 17; ++i)
            EXPECT_EQ(m[kolonlar[i]].toString(), beklenen[i]) << kolonlar[i];
    }
    EXPECT_EQ(dialog->baslik->text(), QStringLiteral("Fiyat sorusu"));
    // The send leaves the fixture's connection closed.
    EXPECT_FALSE(bagc.Connected());
}

// No customer details for the workstation: the send fails and nothing is stored.
TEST_F(MailTest, NoCustomerDetailsFailsTheSend)
{
    // Removes the workstation's customer binding through the server's own tool, before the send.
    sunucu->calistir({"unbind", "--database", sunucu->veritabani(), "--workstation", sunucu->istasyon()});
    dialog->baslik->setText(QStringLiteral("Konu"));
    dialog->konu->setPlainText(QStringLiteral("gövde"));
    gonder();
    EXPECT_EQ(yakalama.metinler(), QStringList{kHata});
    EXPECT_EQ(yakalama.istekler.back().tip, Hata);
    EXPECT_TRUE(giden().empty());
}

TEST_F(MailTest, ServerDownReportsTheFailureAndKapatWaits)
{
    sunucuyuDurdur();
    dialog->baslik->setText(QStringLiteral("Konu"));
    dialog->konu->setPlainText(QStringLiteral("gövde"));
    bool kapatildiMi = true;
    // Each message answer tries to close the dialog mid-send. The close button has no effect while
    // sending.
    yakalama.cevapla([&](const MesajIstegi &) {
        dialog->closeButton->click();  // while the send runs: no effect
        kapatildiMi = !dialog->isVisible();
        return int(SonucTamam);
    });
    gonder();
    EXPECT_FALSE(kapatildiMi);
    // Eleven plain attempt messages come first, then the connection failure text, then the mail
    // error of type Hata.
    ASSERT_EQ(yakalama.istekler.size(), 13u);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(yakalama.istekler[i].bicim, MesajIstegi::Duz);
    EXPECT_EQ(yakalama.istekler[11].metin, kKurulamiyor);
    EXPECT_EQ(yakalama.istekler[12].metin, kHata);
    EXPECT_EQ(yakalama.istekler[12].tip, Hata);
    EXPECT_EQ(dialog->konu->toPlainText(), QStringLiteral("gövde"));
    // Once the send has finished, the same button closes the dialog.
    dialog->closeButton->click();  // idle again: it closes
    EXPECT_FALSE(dialog->isVisible());
}

// The window's own close button is not held back while a send runs; the result
// then goes nowhere, and the worker's connection outlives the dialog.
TEST_F(MailTest, ClosedWhileSendingGetsNoResult)
{
    sunucuyuDurdur();
    auto *acik = new MailDialog(nullptr, baglam);
    // WA_DeleteOnClose makes close delete the dialog, and the QPointer reports when that has
    // happened.
    acik->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<MailDialog> izle(acik);
    acik->show();
    acik->baslik->setText(QStringLiteral("Konu"));
    acik->konu->setPlainText(QStringLiteral("gövde"));
    yakalama.cevapla([&](const MesajIstegi &) {
        if (izle)
            izle->close();
        return int(SonucTamam);
    });
    acik->sendButton->click();
    ASSERT_TRUE(bekle([&] {
        // Deferred deletions are flushed explicitly on each poll, since the deleteLater from
        // closing would not otherwise run here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return izle.isNull();
    }));
    isciBitti();
    // Only the attempt messages arrive. The final result is dropped because the dialog no longer
    // exists.
    EXPECT_EQ(yakalama.istekler.size(), 11u);  // the attempts only
    EXPECT_FALSE(yakalama.metinler().contains(kHata));
}

}  // namespace
