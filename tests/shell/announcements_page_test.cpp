// The announcements page: loaded at every show, pictures 605 wide in rows of
// 405, links followed by a double click, failures reported.
#include "client/shell/announcements_page.h"
#include "client/widgets/grid.h"
#include "shell/notice_fixture.h"

#include <QHeaderView>
#include <QTableView>

using namespace orvel;
using test::bekle;

namespace {

// Drives the announcements page in the shared fixture's window; every test first starts a server
// with gercekSunucu or pencereAc, and only then touches the page.
class DuyurularTest : public test::BildirimTesti {
protected:
    // Shows the page (from another one) and waits for its load.
    void goster()
    {
        // Moving to another tab first makes the next switch a fresh show, so the page loads again
        // even if it was already current; the spy is made before that switch so an early bitti is
        // not missed.
        f->tabs->setCurrentWidget(f->stokSayfasi);
        QSignalSpy bitti(&f->duyuruListesi->loader(), &PageLoader::bitti);
        f->tabs->setCurrentWidget(f->duyurularSayfasi);
        // Waits up to 30 seconds for the loader to finish; processEvents then lets the grid apply
        // the arrived rows before the checks read them.
        ASSERT_TRUE(bitti.wait(30000));
        QCoreApplication::processEvents();
    }
    Grid *grid() const { return f->duyuruListesi->grid(); }

    // Scrolls the row into view first, since rows are 405 pixels high and a row outside the
    // viewport would put the click outside it too; then clicks once and double clicks the centre
    // of the row's first cell.
    void ciftTikla(int satir)
    {
        QTableView *v = grid()->view();
        v->scrollTo(v->model()->index(satir, 0));
        const QRect hucre = v->visualRect(v->model()->index(satir, 0));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, hucre.center());
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, hucre.center());
    }
};

TEST_F(DuyurularTest, HerGosteristeYuklenirResimlerSatirlardaGorunum)
{
    gercekSunucu();
    // The list's busy indicator is the window's gifduyuru, so the hidden checks after a load look
    // at the same widget the loader shows.
    EXPECT_EQ(f->gifduyuru, f->duyuruListesi->busyIndicator());
    goster();
    // The server's data holds three announcements, and each picture arrives 605 wide.
    ASSERT_EQ(grid()->visibleRowCount(), 3);
    EXPECT_EQ(grid()->rowValue(0, u"BASLIK").toString(), "Kış Bakım Kampanyası");
    EXPECT_EQ(grid()->rowValue(1, u"ARAMA").toString(), "#YENİ#");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(qvariant_cast<QPixmap>(grid()->rowValue(i, u"DUYURU")).width(), 605) << i;
    QTableView *v = grid()->view();
    EXPECT_EQ(v->rowHeight(0), 405);
    EXPECT_FALSE(v->horizontalHeader()->isVisible());
    EXPECT_FALSE(v->verticalHeader()->isVisible());
    EXPECT_EQ(v->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    // DUYURU is the only chooser field; BASLIK and ARAMA are loaded but hidden, and rowValue still
    // reads them.
    EXPECT_EQ(grid()->chooserFields(), QStringList({"DUYURU"}));
    EXPECT_FALSE(grid()->isColumnShown(u"BASLIK"));
    EXPECT_FALSE(grid()->isColumnShown(u"ARAMA"));
    EXPECT_TRUE(grid()->isEnabled());
    EXPECT_TRUE(f->gifduyuru->isHidden());
    EXPECT_EQ(f->tabs->tabText(f->tabs->indexOf(f->duyurularSayfasi)), "Duyurular");  // no counter of its own

    // Shown again, it reads the server again; an announcement without a
    // picture still gets its row.
    sql("INSERT INTO duyuru (acilis, sira, baslik, arama, resimno) VALUES (0, 9, 'Resimsiz', 'FILTRE', NULL)");
    // The second show reads the server again, so the new row without a picture appears at index 3
    // with an invalid DUYURU value.
    goster();
    ASSERT_EQ(grid()->visibleRowCount(), 4);
    EXPECT_EQ(grid()->rowValue(3, u"BASLIK").toString(), "Resimsiz");
    EXPECT_FALSE(grid()->rowValue(3, u"DUYURU").isValid());
    // Removing every acilis = 0 announcement leaves the list empty, and an empty result raises no
    // message, as the check on mesajlar shows.
    sql("DELETE FROM duyuru WHERE acilis = 0");
    goster();
    EXPECT_EQ(grid()->visibleRowCount(), 0);
    EXPECT_TRUE(mesajlar.istekler.empty()) << mesajlar.metinler().join('|').toStdString();
}

TEST_F(DuyurularTest, CiftTiklamaBaglantiyiIzler)
{
    gercekSunucu();
    // A link made only of blanks counts as no link, so its double click leaves the announcements
    // page current.
    sql("UPDATE duyuru SET arama = '  ' WHERE acilis = 0 AND sira = 3");
    goster();
    ASSERT_EQ(grid()->visibleRowCount(), 3);
    f->resize(1400, 1300);  // room for the rows
    QCoreApplication::processEvents();

    // Each double click follows the row's ARAMA link to another tab; goster brings the page back
    // and reloads it, so the next double click acts on a fresh grid.
    ciftTikla(0);
    EXPECT_EQ(f->tabs->currentWidget(), f->kampanyaliSayfasi);
    goster();
    ciftTikla(1);
    EXPECT_EQ(f->tabs->currentWidget(), f->yenilerSayfasi);
    goster();
    ciftTikla(2);  // a blank link: nothing happens
    EXPECT_EQ(f->tabs->currentWidget(), f->duyurularSayfasi);

    sql("UPDATE duyuru SET arama = 'BALATA' WHERE acilis = 0 AND sira = 3");
    goster();
    // The spy is made before the double click so the stock search's aramaBitti is caught; link
    // text that names no page goes to the stock page as the search text in araedit.
    QSignalSpy arama(f->stokSayfasi, &StockPage::aramaBitti);
    ciftTikla(2);
    EXPECT_EQ(f->tabs->currentWidget(), f->stokSayfasi);
    EXPECT_EQ(f->araedit->text(), "BALATA");
    // A positive recordCount shows that BALATA matched stock rows.
    ASSERT_TRUE(aramaBitti(arama));
    EXPECT_GT(f->stokSayfasi->stok.recordCount(), 0);
}

TEST_F(DuyurularTest, BozukResimMetniYuklemedenSonraHataOlurBaglantiHatasiMesajVerir)
{
    // Only AcilisEkranlarVer2 is answered, with three screens; the second has a picture text that
    // is not valid hex, the other two have empty pictures, and every other method gets 404.
    DenemeSunucusu deneme([&](const AlinanIstek &i) -> DenemeSunucusu::Cevap {
        if (i.metod == "AcilisEkranlarVer2")
            return {
                200,
                R"({"result":[{"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[)"
                R"({"type":"mobilstokunit.TAcilisEkran","id":2,"fields":{"FSiraNo":1,"FResim":"","FBaslik":"Bir","FArama":"A"}},)"
                R"({"type":"mobilstokunit.TAcilisEkran","id":3,"fields":{"FSiraNo":2,"FResim":"FFD8ZZ","FBaslik":"Iki","FArama":"B"}},)"
                R"({"type":"mobilstokunit.TAcilisEkran","id":4,"fields":{"FSiraNo":3,"FResim":"","FBaslik":"Uc","FArama":"C"}}]}}]})"};
        return {404, R"({"error":"yok"})"};
    });
    // The page is shown directly and the test waits for the first message, not for the loader's
    // bitti.
    pencereAc(deneme.port());
    f->tabs->setCurrentWidget(f->duyurularSayfasi);
    ASSERT_TRUE(bekle([&] { return !mesajlar.istekler.empty(); }, 30000));
    ASSERT_EQ(mesajlar.istekler.size(), 1u);
    // The bad picture text raises a general error, and only the rows read before it stay: "Bir" is
    // kept, and "Uc" after the failed row is dropped.
    EXPECT_EQ(mesajlar.istekler[0].metin, "'ZZ' geçerli bir onaltılık sayı değil");
    EXPECT_EQ(mesajlar.istekler[0].bicim, MesajIstegi::GenelHata);
    // The page is usable again, with the rows before the bad one.
    EXPECT_TRUE(grid()->isEnabled());
    EXPECT_TRUE(f->gifduyuru->isHidden());
    ASSERT_EQ(grid()->visibleRowCount(), 1);
    EXPECT_EQ(grid()->rowValue(0, u"BASLIK").toString(), "Bir");

    // No server: the page's connection failure.
    mesajlar.istekler.clear();
    // With the port set to one where nothing listens, the next load cannot connect; the page
    // reports its own connection message once and enables the grid again.
    f->bagc.setPort(QString::number(KapaliPort()));
    goster();
    EXPECT_EQ(mesajlar.metinler(), QStringList{"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"});
    EXPECT_TRUE(grid()->isEnabled());
}

}  // namespace
