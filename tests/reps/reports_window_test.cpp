// The report window against a real orvel-server: the orders grouped by
// salesperson with their group footers, collapsed after a load; the stock sold
// with its footer sums; the days sent.
#include "client/reps/reports_window.h"
#include "client/widgets/grid.h"
#include "client/widgets/grid_model.h"
#include "reps_fixture.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTabWidget>
#include <map>

using namespace orvel;

namespace {

class RaporPenceresiTest : public test::TemsilciTesti {
protected:
    std::unique_ptr<ReportsWindow> ac()
    {
        auto w = std::make_unique<ReportsWindow>(nullptr, bagc, sbilgi);
        w->tarih1->setDate(QDate(2000, 1, 1));
        w->tarih2->setDate(QDate::currentDate().addDays(1));
        w->resize(1200, 700);
        w->show();
        return w;
    }
};

TEST_F(RaporPenceresiTest, OrdersAreGroupedBySalespersonWithCountAndSumFooters)
{
    auto w = ac();
    w->pages->setCurrentWidget(w->tabsiparis);
    w->showButton->click();
    const auto c = cagrilar("RaporAlinanSiparisler");
    ASSERT_EQ(c.size(), 1u);
    ASSERT_GT(w->siparis.recordCount(), 1);

    // Expected per salesperson: the number of dates and the sum of the amounts.
    std::map<QString, std::pair<int, double>> beklenen;
    const int satici = w->siparis.fieldIndex(u"SATICIADI"), tutar = w->siparis.fieldIndex(u"TUTAR");
    for (int r = 0; r < w->siparis.recordCount(); ++r) {
        auto &b = beklenen[w->siparis.asText(r, satici)];
        ++b.first;
        b.second += w->siparis.asDouble(r, tutar);
    }

    // Collapsed: one group row and one footer per salesperson, no order rows.
    GridModel &m = *w->siparisGrid->model();
    const int tarihSutunu = w->siparisGrid->columnIndex(u"TARIH");
    const int tutarSutunu = w->siparisGrid->columnIndex(u"TUTAR");
    int gruplar = 0, altlar = 0;
    std::vector<std::pair<QString, QString>> altSatirlar;
    for (int r = 0; r < m.rowCount(); ++r) {
        const int tur = m.index(r, 0).data(GridModel::RowKindRole).toInt();
        EXPECT_NE(tur, int(GridModel::RecordRow)) << "row " << r;
        if (tur == GridModel::GroupRow)
            ++gruplar;
        if (tur == GridModel::GroupFooterRow) {
            ++altlar;
            altSatirlar.emplace_back(m.index(r, tarihSutunu).data().toString(),
                                     m.index(r, tutarSutunu).data().toString());
        }
    }
    EXPECT_EQ(gruplar, int(beklenen.size()));
    EXPECT_EQ(altlar, int(beklenen.size()));
    // Ascending by salesperson, so the footers come in the map's order.
    int i = 0;
    for (const auto &[ad, b] : beklenen) {
        ASSERT_LT(i, int(altSatirlar.size()));
        EXPECT_TRUE(altSatirlar[i].first.contains(QString::number(b.first))) << altSatirlar[i].first.toStdString();
        EXPECT_TRUE(altSatirlar[i].second.contains(QLocale().toString(b.second, 'f', 2)))
            << ad.toStdString() << ": " << altSatirlar[i].second.toStdString();
        ++i;
    }
    EXPECT_TRUE(w->siparisGrid->footerText(u"TARIH").contains(QString::number(w->siparis.recordCount())));
}

TEST_F(RaporPenceresiTest, StockSoldHasFooterSumsAndTheOrdersPageKeepsItsRows)
{
    auto w = ac();
    w->pages->setCurrentWidget(w->tabstok);
    w->showButton->click();
    EXPECT_TRUE(cagrilar("RaporAlinanSiparisler").empty());
    const auto c = cagrilar("RaporEnCokSatilanStoklar");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NE(c[0][1], c[0][2]);  // the two days, each without time of day
    ASSERT_GT(w->stok.recordCount(), 0);
    double miktar = 0;
    for (int r = 0; r < w->stok.recordCount(); ++r)
        miktar += w->stok.asDouble(r, w->stok.fieldIndex(u"MIKTAR"));
    EXPECT_TRUE(w->stokGrid->footerText(u"MIKTAR").contains(QLocale().toString(miktar, 'f', 2)))
        << w->stokGrid->footerText(u"MIKTAR").toStdString();
    EXPECT_EQ(w->siparis.recordCount(), 0);
}

TEST_F(RaporPenceresiTest, AnEmptyRangeShowsNoRowsAndAZeroCount)
{
    auto w = ac();
    w->tarih1->setDate(QDate(1990, 1, 1));
    w->tarih2->setDate(QDate(1990, 1, 2));
    w->showButton->click();
    EXPECT_EQ(w->siparis.recordCount(), 0);
    EXPECT_EQ(w->siparisGrid->model()->rowCount(), 0);
    EXPECT_EQ(w->siparisGrid->footerText(u"TARIH"), "0");
}

}  // namespace
