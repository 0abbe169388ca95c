// The ERP bridge in process, on a fresh demo store per run: `import movements`
// of a 100,000-line file (Windows-1254, ';', decimal commas) into an empty
// statement and the same file again (nothing to change), and `export orders`
// of 10,000 orders of four lines each. Medians of 3 runs.
//
//   ORVEL_BENCH_MOVEMENTS  lines of the movements file (default 100000)
//   ORVEL_BENCH_ORDERS     orders to export (default 10000)
//   ORVEL_PG_URL           also runs against a new database on that cluster
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

#include "server/demo/demo.h"
#include "server/exchange/csv_import.h"
#include "server/exchange/order_export.h"
#include "server/store/schema.h"
#include "support/bench_store.h"

using namespace orvel::server;
using orvel::bench::BenchStore;

namespace {

int envCount(const char *name, int def)
{
    // qEnvironmentVariableIntValue gives 0 for an unset or non-numeric value, so those cases, like
    // zero and negatives, fall back to def.
    const int n = qEnvironmentVariableIntValue(name);
    return n > 0 ? n : def;
}

// A month of an ERP's statement lines over the demo's eight customers.
QByteArray movementsFile(int lines)
{
    // Four movement kinds as bytes already in the file's single-byte encoding, chosen by i % 4.
    static const char *const tur[] = {"Sat\xFD\xFE Faturas\xFD", "Tahsilat",
                                      "\xDD"
                                      "ade Faturas\xFD",
                                      "Tediye"};
    QByteArray out = "EVRAK;CARIKOD;TARIH;TURADI;BORC;ALACAK;KUR;ACIKLAMA;VADE\r\n";
    // About 90 bytes a line is an estimate that saves regrowing the buffer.
    out.reserve(lines * 90);
    for (int i = 0; i < lines; ++i) {
        // Kinds 0 and 3 are debits and 1 and 2 credits; the amount goes to BORC or ALACAK and the
        // other field gets 0.
        const bool borc = i % 4 == 0 || i % 4 == 3;
        // Amounts run from 100 to 9099 with two decimals and a comma, e.g. i = 3 gives 100 + 111 =
        // 211, written as "211,00".
        const QByteArray tutar = QByteArray::number(100 + (i * 37) % 9000, 'f', 2).replace('.', ',');
        // Document numbers E1000000+i differ on every line, the customer suffix cycles 1..8 and
        // the day 01..28.
        out += "E" + QByteArray::number(1000000 + i) + ";120.01.00" + QByteArray::number(1 + i % 8) + ';'
               + QByteArray::number(1 + i % 28).rightJustified(2, '0') + ".12.2026;" + tur[i % 4] + ';'
               + (borc ? tutar : "0") + ';' + (borc ? "0" : tutar) + ";TL;A\xE7\xFDklama " + QByteArray::number(i)
               + ";30\r\n";
    }
    return out;
}

// step 0: every movement new; 1: the same file again.
void BM_ImportMovements(benchmark::State &state, bool postgres)
{
    if (BenchStore::skipWithoutPostgres(state, postgres))
        return;
    const int lines = envCount("ORVEL_BENCH_MOVEMENTS", 100000);
    const int step = int(state.range(0));
    const QByteArray file = movementsFile(lines);
    for (auto _ : state) {
        // Each iteration builds a fresh store with timing paused; for step 1 the file is imported
        // once untimed, so the timed import finds every line already there.
        state.PauseTiming();
        BenchStore store(postgres, QStringLiteral("exchange"));
        createDemo(*store.db, DemoOptions{300, QString()});
        if (step > 0)
            importCsv(*store.db, QStringLiteral("movements"), file, false, {});
        state.ResumeTiming();
        const ImportReport r = importCsv(*store.db, QStringLiteral("movements"), file, false, {});
        state.PauseTiming();
        // Step 0 expects every line added, step 1 every line unchanged.
        if ((step == 0 ? r.added : r.unchanged) != lines)
            state.SkipWithError("the import did not touch every movement as expected");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

// Orders of four lines each for the demo dealer, straight into the store.
void addOrders(Db &db, int orders)
{
    Transaction tx(db);
    // Runs before the inserts below, so it touches only the orders the demo created.
    db.run("UPDATE siparis SET aktarildi = '2026-01-01 00:00:00.000'");
    for (int i = 0; i < orders; ++i) {
        QSqlQuery &o = db.run("INSERT INTO siparis (carino, tarih, saat, verenid, teslimid, kargoturid, kargofirma, "
                              "aciklama) VALUES (1, '2026-12-01', '10:00:00', 1, 1, 1, 1, ?) RETURNING idno",
                              {QStringLiteral("Öğleden önce teslim %1").arg(i)});
        o.next();
        const int idno = o.value(0).toInt();
        // The RETURNING query is finished before the line inserts reuse the connection.
        o.finish();
        for (int l = 0; l < 4; ++l)
            db.run("INSERT INTO siparis_satir (idno, sepetsirano, stokno, barkod, stokadi, miktar, birimfiyat, "
                   "ilkfiyat, kdv, ind1, verilistarihi, verenid) SELECT ?, ?, stokno, barkod, adi, ?, listefiyat, "
                   "listefiyat, kdv, 10, '2026-12-01 10:00:00.000', 1 FROM stok WHERE stokno = ?",
                   {idno, i * 4 + l, 1 + l, 1 + (i * 4 + l) % 300});
    }
    tx.commit();
}

void BM_ExportOrders(benchmark::State &state, bool postgres)
{
    if (BenchStore::skipWithoutPostgres(state, postgres))
        return;
    const int orders = envCount("ORVEL_BENCH_ORDERS", 10000);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchStore store(postgres, QStringLiteral("exchange"));
        createDemo(*store.db, DemoOptions{300, QString()});
        addOrders(*store.db, orders);
        ExportOptions o;
        // The run counter gives each iteration its own output file.
        o.to = store.dir.filePath(QStringLiteral("orders%1.csv").arg(++run));
        state.ResumeTiming();
        const ExportResult r = exportOrders(*store.db, o);
        state.PauseTiming();
        if (r.orders != orders || r.lines != orders * 4)
            state.SkipWithError("the export did not write every order");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * orders);
}

void importArgs(benchmark::internal::Benchmark *b)
{
    // One timed iteration per repetition, three repetitions, with only the aggregates reported.
    b->ArgName("step")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->UseRealTime();
}

void exportArgs(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_ImportMovements, sqlite, false)->Apply(importArgs);
BENCHMARK_CAPTURE(BM_ImportMovements, postgresql, true)->Apply(importArgs);
BENCHMARK_CAPTURE(BM_ExportOrders, sqlite, false)->Apply(exportArgs);
BENCHMARK_CAPTURE(BM_ExportOrders, postgresql, true)->Apply(exportArgs);

}  // namespace

int main(int argc, char **argv)
{
    // An explicitly set platform is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");  // the demo paints its pictures
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
