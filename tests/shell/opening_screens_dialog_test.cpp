// The opening screens: paging with the buttons and arrow keys, closing with
// any other key or by a click on the picture, and the main window following
// the link of the clicked screen.
#include "client/shell/notices.h"
#include "client/shell/opening_screens_dialog.h"
#include "shell/notice_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace orvel;
using test::bekle;

namespace {

class AcilisEkranlariTest : public test::BildirimTesti {
protected:
    void SetUp() override { gercekSunucu(); }

    std::unique_ptr<OpeningScreensDialog> ac()
    {
        auto d = std::make_unique<OpeningScreensDialog>(f.get(), f->sbilgi, f->bagc);
        d->show();
        EXPECT_TRUE(yuklendi(*d));
        return d;
    }
    static bool yuklendi(OpeningScreensDialog &d)
    {
        return bekle([&] { return !d.isLoading(); }, 30000);
    }
};

TEST_F(AcilisEkranlariTest, TekEkrandaSayfalamaYokHarfKapatirLinksizResimIptal)
{
    sql("DELETE FROM duyuru WHERE acilis = 1 AND baslik <> 'Hoş Geldiniz'");
    auto d = ac();
    EXPECT_EQ(d->size(), QSize(606, 480));
    EXPECT_EQ(d->titleLabel->text(), "Hoş Geldiniz");
    EXPECT_EQ(d->positionLabel->text(), "1 / 1");
    EXPECT_FALSE(d->pictureLabel->pixmap().isNull());
    EXPECT_EQ(d->closeButton->text(), "Kapat");
    EXPECT_TRUE(d->busyIndicator->isHidden());

    d->nextButton->click();
    QTest::keyClick(d.get(), Qt::Key_Right);
    d->previousButton->click();
    QTest::keyClick(d.get(), Qt::Key_Left);
    EXPECT_FALSE(d->isLoading());
    EXPECT_EQ(d->sirasi(), 1);
    EXPECT_EQ(d->positionLabel->text(), "1 / 1");
    EXPECT_TRUE(d->isVisible());

    // A letter key closes with Cancel, whichever control has the focus.
    d->nextButton->setFocus();
    QTest::keyClick(d->nextButton, Qt::Key_K);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);

    // The picture of a screen without a link: closed with Cancel.
    d = ac();
    EXPECT_TRUE(d->arama().isEmpty());
    QTest::mouseClick(d->pictureLabel, Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST_F(AcilisEkranlariTest, OklarSayfalarYuklemeSurerkenBeklerLinkliResimTamam)
{
    auto d = ac();
    EXPECT_EQ(d->positionLabel->text(), "1 / 3");
    QTest::keyClick(d.get(), Qt::Key_Right);
    EXPECT_TRUE(d->isLoading());
    EXPECT_FALSE(d->nextButton->isEnabled());
    EXPECT_FALSE(d->previousButton->isEnabled());
    QTest::keyClick(d.get(), Qt::Key_Right);  // refused while the load runs
    EXPECT_EQ(d->sirasi(), 2);
    ASSERT_TRUE(yuklendi(*d));
    EXPECT_TRUE(d->nextButton->isEnabled());
    EXPECT_EQ(d->positionLabel->text(), "2 / 3");
    EXPECT_EQ(d->titleLabel->text(), "Kampanyalı Ürünleri Kaçırmayın");
    EXPECT_EQ(d->arama(), "#KAMPANYA#");

    d->nextButton->click();
    ASSERT_TRUE(yuklendi(*d));
    EXPECT_EQ(d->positionLabel->text(), "3 / 3");
    d->nextButton->click();  // the last one
    EXPECT_EQ(d->sirasi(), 3);
    QTest::keyClick(d.get(), Qt::Key_Left);
    ASSERT_TRUE(yuklendi(*d));
    EXPECT_EQ(d->sirasi(), 2);

    QTest::mouseClick(d->pictureLabel, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(mesajlar.istekler.empty()) << mesajlar.metinler().join('|').toStdString();
}

// A load that fails leaves the picture but not its link: a click on it cancels.
TEST_F(AcilisEkranlariTest, HataliYuklemedeEskiResminLinkiIzlenmez)
{
    auto d = ac();
    d->nextButton->click();
    ASSERT_TRUE(yuklendi(*d));
    ASSERT_EQ(d->arama(), "#KAMPANYA#");
    sql("DROP TABLE duyuru");  // the server now answers with an error
    d->nextButton->click();
    ASSERT_TRUE(yuklendi(*d));
    EXPECT_EQ(d->titleLabel->text(), "Kampanyalı Ürünleri Kaçırmayın");  // what was shown stays
    EXPECT_TRUE(d->arama().isEmpty());
    QTest::mouseClick(d->pictureLabel, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST_F(AcilisEkranlariTest, AnaPencereTiklananEkraninLinkiniIzlerPencereKapanincaYuklemeZararsiz)
{
    // A marker with blanks around it is a search text.
    sql("UPDATE duyuru SET arama = ' #YENİ# ' WHERE acilis = 1 AND baslik = 'Şanzıman Parçaları'");
    f->_acilisadet = 3;
    test::ModalBekleyici<OpeningScreensDialog> bekleyici([&](OpeningScreensDialog &d) {
        ASSERT_TRUE(yuklendi(d));
        d.nextButton->click();
        ASSERT_TRUE(yuklendi(d));
        d.nextButton->click();
        ASSERT_TRUE(yuklendi(d));
        EXPECT_EQ(d.positionLabel->text(), "3 / 3");
        QTest::mouseClick(d.pictureLabel, Qt::LeftButton);
    });
    QSignalSpy arama(f->stokSayfasi, &StockPage::aramaBitti);
    AcilisEkranGoster(*f);
    EXPECT_TRUE(bekleyici.calisti());
    EXPECT_EQ(f->tabs->currentWidget(), f->stokSayfasi);
    EXPECT_EQ(f->araedit->text(), " #YENİ# ");
    ASSERT_TRUE(aramaBitti(arama));
    EXPECT_EQ(f->findChildren<OpeningScreensDialog *>().size(), 0);  // freed

    // Closed and freed while its load runs: the load ends without harm.
    auto d = std::make_unique<OpeningScreensDialog>(f.get(), f->sbilgi, f->bagc);
    d->show();
    EXPECT_TRUE(d->isLoading());
    d.reset();
    gorevlerBitsin();
    EXPECT_TRUE(mesajlar.istekler.empty()) << mesajlar.metinler().join('|').toStdString();
}

}  // namespace
