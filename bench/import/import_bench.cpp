// `orvel-server import items` of an ERP file of 100,000 items (Windows-1254,
// ';', decimal commas), in process: the whole file into an empty store, the
// file again with every price changed, and the same file once more (nothing
// to change). Each run starts from a fresh store; the figures are medians.
//
//   ORVEL_BENCH_ITEMS  items in the file (default 100000)
//   ORVEL_PG_URL       also runs against a new database on that cluster
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

#include "server/exchange/csv_import.h"
#include "server/store/schema.h"
#include "support/bench_store.h"

using namespace orvel::server;
using orvel::bench::BenchStore;

namespace {

int itemCount()
{
    const int n = qEnvironmentVariableIntValue("ORVEL_BENCH_ITEMS");
    return n > 0 ? n : 100000;
}

// The file an ERP would write: Turkish names in Windows-1254, prices with
// thousands points and decimal commas; `zam` raises every price.
QByteArray erpFile(int items, double zam)
{
    static const char *const parca[] = {"Fren Balatas\xFD \xD6n",
                                        "Ya\xF0 Filtresi",
                                        "\xDE"
                                        "anz\xFDman Takozu",
                                        "Amortis\xF6r Arka",
                                        "Debriyaj Seti",
                                        "Buji Tak\xFDm\xFD"};
    static const char *const marka[] = {"RENAULT", "FIAT", "FORD", "OPEL", "TOYOTA", "HYUNDAI"};
    QByteArray out = "BARKOD;ADI;MARKA;MODEL;ANAGRUP;OZELKOD;URETICIKODU;OEM1;OEM2;BIRIM;KDV;LISTEFIYAT;KAMPFIYAT;"
                     "YENI;MIKTAR\r\n";
    out.reserve(items * 120);
    for (int i = 0; i < items; ++i) {
        const double fiyat = (100 + (i * 37) % 9000) * zam + 0.25;
        QByteArray f = QByteArray::number(fiyat, 'f', 2).replace('.', ',');
        if (fiyat >= 1000)
            f.insert(f.size() - 6, '.');
        out += "ERP-" + QByteArray::number(100000 + i) + ';' + parca[i % 6] + ' ' + QByteArray::number(i % 997) + ';'
               + marka[i % 6] + ";MODEL " + QByteArray::number(i % 40) + ";GRUP " + QByteArray::number(i % 12)
               + ";URETICI;UK" + QByteArray::number(i * 7) + ';' + QByteArray::number(10 + i % 89) + ' '
               + QByteArray::number(100 + i % 900) + ' ' + QByteArray::number(100 + i % 777) + ";;ADET;20;" + f + ";0;"
               + (i % 50 ? "H" : "E") + ';' + QByteArray::number(i % 300) + "\r\n";
    }
    return out;
}

// step 0: new items; 1: every price changed; 2: nothing changed.
void BM_ImportItems(benchmark::State &state, bool postgres)
{
    if (BenchStore::skipWithoutPostgres(state, postgres))
        return;
    const int step = int(state.range(0));
    const QByteArray first = erpFile(itemCount(), 1.0), second = erpFile(itemCount(), 1.1);
    for (auto _ : state) {
        state.PauseTiming();
        BenchStore store(postgres, QStringLiteral("import"));
        migrate(*store.db);
        if (step > 0)
            importCsv(*store.db, QStringLiteral("items"), first, false, {});
        if (step > 1)
            importCsv(*store.db, QStringLiteral("items"), second, false, {});
        state.ResumeTiming();
        const ImportReport r = importCsv(*store.db, QStringLiteral("items"), step == 0 ? first : second, false, {});
        state.PauseTiming();
        const int expected = step == 0 ? r.added : step == 1 ? r.changed : r.unchanged;
        if (expected != itemCount())
            state.SkipWithError("the import did not touch every item as expected");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * itemCount());
}

void args(benchmark::internal::Benchmark *b)
{
    b->ArgName("step")
        ->Arg(0)
        ->Arg(1)
        ->Arg(2)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->UseRealTime();
}

BENCHMARK_CAPTURE(BM_ImportItems, sqlite, false)->Apply(args);
BENCHMARK_CAPTURE(BM_ImportItems, postgresql, true)->Apply(args);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
