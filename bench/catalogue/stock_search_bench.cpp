// End to end on loopback: Enter in the search box to the re-attached, painted
// stock grid, for a search that answers 10,000 or 100,000 rows. The client's
// peak memory (the process's peak resident set) is reported as tepe_MB; run one
// size per process for a clean peak:
//   stock_search_bench --benchmark_filter=/100000/
#include "client/catalogue/add_to_basket_dialog.h"
#include "client/catalogue/basket_line_editor.h"
#include "client/catalogue/stock_page.h"
#include "client/common/application.h"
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
#include <map>
#include <sys/resource.h>

using namespace orvel;

namespace {

struct Ortam {
    explicit Ortam(int satir)
    {
        if (qEnvironmentVariableIsEmpty("ORVEL_SERVER_BIN"))
            qputenv("ORVEL_SERVER_BIN", ORVEL_SERVER_BIN_PATH);
        test::TestSunucu::Secenekler s;
        s.kalemSayisi = satir;
        s.ekServeArgumanlari = {"--max-search-rows", QString::number(satir), "--quiet"};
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
        bagc.kimlik().set(QStringLiteral("DEMO"), QStringLiteral("1234"));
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
    Connection bagc;
    TSonucBilgisi sbilgi;
    Basket sepet;
    QWidget pencere;
    ClientContext baglam{sbilgi, bagc, sepet, {}, {}};
    SearchBox *araedit = nullptr;
    QTabWidget *sekmeler = nullptr;
    std::unique_ptr<BasketLineEditor> ekleme;
    std::unique_ptr<StockPage> sayfa;
};

std::map<int, std::unique_ptr<Ortam>> gOrtamlar;

Ortam &ortam(int satir)
{
    auto &o = gOrtamlar[satir];
    if (!o)
        o = std::make_unique<Ortam>(satir);
    return *o;
}

double tepeMB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_AramaEnterdenBoyanmisTabloya(benchmark::State &state)
{
    const int satir = int(state.range(0));
    Ortam &o = ortam(satir);
    if (o.ara() != satir) {  // warm-up; also checks the answer
        state.SkipWithError("the search did not answer every row");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(o.ara());
    state.counters["satir"] = satir;
    state.counters["tepe_MB"] = tepeMB();
}
BENCHMARK(BM_AramaEnterdenBoyanmisTabloya)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(5);

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BellekAyarla();  // as the client's main does
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    gOrtamlar.clear();  // widgets go before the application object
    benchmark::Shutdown();
    return 0;
}
