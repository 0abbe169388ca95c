// End to end on loopback: Enter in the search box to the re-attached, painted
// stock grid, for a search that answers 10,000 rows.
#include "client/catalogue/add_to_basket_dialog.h"
#include "client/catalogue/stock_page.h"
#include "client/common/background_task.h"
#include "client/common/message_dialog.h"
#include "client/orders/basket.h"
#include "client/remote/call_frames.h"
#include "support/test_server.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

using namespace orvel;

namespace {

constexpr int kSatir = 10000;

struct Ortam {
    Ortam()
    {
        if (qEnvironmentVariableIsEmpty("ORVEL_SERVER_BIN"))
            qputenv("ORVEL_SERVER_BIN", ORVEL_SERVER_BIN_PATH);
        test::TestSunucu::Secenekler s;
        s.kalemSayisi = kSatir;
        s.ekServeArgumanlari = {"--max-search-rows", QString::number(kSatir), "--quiet"};
        sunucu = std::make_unique<test::TestSunucu>(s);
        {
            // One word that every item carries, so that one search answers them all.
            QSqlDatabase vt = QSqlDatabase::addDatabase("QSQLITE", "bench");
            vt.setDatabaseName(sunucu->veritabani());
            vt.open();
            QSqlQuery(vt).exec("UPDATE stok_ara SET metin = metin || ' HEPSI'");
            vt.close();
        }
        QSqlDatabase::removeDatabase("bench");

        MesajSunucuAyarla([](const MesajIstegi &i) {
            qWarning("message: %s", qPrintable(i.metin));
            return int(SonucTamam);
        });
        bagc.setHostName("127.0.0.1");
        bagc.setPort(QString::number(sunucu->rpcPort()));
        ArayuzCagrisi(bagc, [&](TServerMethods1Client &p) { sbilgi = *p.BuyukGetir(sunucu->istasyon()); });

        auto *duzen = new QVBoxLayout(&pencere);
        araedit = new SearchBox(&pencere);
        sekmeler = new QTabWidget(&pencere);
        duzen->addWidget(araedit);
        duzen->addWidget(sekmeler, 1);
        ekleme = std::make_unique<BasketLineEditor>(baglam, &pencere);
        for (int i = 0; i < 11; ++i) {
            QPixmap pm(24, 24);
            pm.fill(QColor::fromHsv(i * 30, 200, 220));
            baglam.durumResimleri.push_back(pm);
        }
        sayfa = std::make_unique<StockPage>(baglam, *araedit, *ekleme);
        SayfaEkle(*sekmeler, *sayfa);
        pencere.resize(1400, 800);
        pencere.show();
        QCoreApplication::processEvents();
    }

    // Enter, wait for the finishing part, paint the grid. Returns the rows shown.
    int ara()
    {
        QEventLoop dongu;
        QObject::connect(sayfa.get(), &StockPage::aramaBitti, &dongu, &QEventLoop::quit);
        araedit->setText(QStringLiteral("HEPSI"));
        QTest::keyClick(araedit, Qt::Key_Return);
        dongu.exec();
        sayfa->grid()->view()->viewport()->repaint();
        return sayfa->grid()->visibleRecordCount();
    }

    std::unique_ptr<test::TestSunucu> sunucu;
    Baglanti bagc;
    TSonucBilgisi sbilgi;
    Sepet sepet;
    QWidget pencere;
    ClientContext baglam{sbilgi, bagc, sepet, {}, {}};
    SearchBox *araedit = nullptr;
    QTabWidget *sekmeler = nullptr;
    std::unique_ptr<BasketLineEditor> ekleme;
    std::unique_ptr<StockPage> sayfa;
};

Ortam *gOrtam = nullptr;

Ortam &ortam()
{
    if (!gOrtam)
        gOrtam = new Ortam;
    return *gOrtam;
}

void BM_AramaEnterdenBoyanmisTabloya(benchmark::State &state)
{
    Ortam &o = ortam();
    if (o.ara() != kSatir) {  // warm-up; also checks the answer
        state.SkipWithError("the search did not answer 10,000 rows");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(o.ara());
    state.counters["satir"] = kSatir;
}
BENCHMARK(BM_AramaEnterdenBoyanmisTabloya)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(5);

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete gOrtam;  // widgets go before the application object
    benchmark::Shutdown();
    return 0;
}
