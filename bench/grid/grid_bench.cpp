// Stock-list sized grids: 35 columns (20 text, 10 double, 5 integer) at 10,000
// and 100,000 rows. Each benchmark reports peak and current resident memory.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/grid/grid_bench
#include "client/widgets/dataset.h"
#include "client/widgets/grid.h"
#include "client/widgets/grid_export.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace orvel;
using wire::ColumnInfo;
using wire::FieldType;

namespace {

// The header filter in BM_HeaderFilter ticks BOSCH and LEMFÖRDER, which stockTable puts at r % 10
// == 0 and r % 10 == 4, so they fall on 2 of every 10 rows.
const char *kMakes[] = {"BOSCH", "VALEO", "MANN", "SACHS", "LEMFÖRDER", "FEBI", "MAHLE", "DELPHI", "NGK", "TRW"};
// ADI picks from this list by r % 8 and MODEL by (r / 10) % 8, so the same row usually names two
// different models.
const char *kModels[] = {"DOĞAN SLX", "ŞAHİN", "MEGANE II", "CLIO IV", "FOCUS", "FIESTA", "CORSA D", "ASTRA J"};

// Columns are added in a fixed order: 20 WideString of width 50, then 10 Double, then 5 Int32. The
// row loop below fills them by position (0–19, 20–29, 30–34), so inserting or reordering a name
// shifts every value after it into the wrong column.
wire::Table stockTable(int rows)
{
    wire::Table t;
    const char *texts[] = {"DURUM",           "DEPO2",    "OEM1",    "OEM2",      "OEM3",
                           "BARKOD",          "ADI",      "OEM4",    "FINISHKOD", "URETICIKODU",
                           "BARKOD_BARKODNO", "DIGERADI", "DPKOD",   "OEMNO",     "BIRIM",
                           "MARKA",           "MODEL",    "ANAGRUP", "OZELKOD",   "INDIRIMYAZI"};
    const char *doubles[] = {"KALAN",     "KDV",   "ALINANSIPARIS", "VERILENSIPARIS", "LISTEFIYAT1",
                             "KAMPFIYAT", "FIYAT", "NETFIYAT",      "KDVDAHIL",       "IND1"};
    const char *ints[] = {"STOK_STOKNO", "RESIM", "Y", "K", "PKOD"};
    for (const char *n : texts)
        t.addColumn({n, FieldType::WideString, 50});
    for (const char *n : doubles)
        t.addColumn({n, FieldType::Double});
    for (const char *n : ints)
        t.addColumn({n, FieldType::Int32});
    for (auto &c : t.columns)
        c.reserve(rows);
    // Every text value is formatted into this buffer, and snprintf cuts anything longer than 95
    // bytes; the longest, ADI, stays well under that even with its multi-byte letters.
    char buf[96];
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 20; ++c) {
            switch (c) {
            // DURUM gets the texts "0" to "4" in turn, so they can be looked up in the status
            // picture list.
            case 0: snprintf(buf, sizeof buf, "%d", r % 5); break;
            // Any nonzero r % 3 gives "VAR", so rows 0, 3, 6 … get "YOK" and the other two of
            // every three get "VAR", matching DEPO2's picture keys.
            case 1: snprintf(buf, sizeof buf, "%s", r % 3 ? "VAR" : "YOK"); break;
            case 6: snprintf(buf, sizeof buf, "FREN BALATASI ÖN %s %d", kModels[r % 8], r % 977); break;
            case 14: snprintf(buf, sizeof buf, "ADET"); break;
            case 15: snprintf(buf, sizeof buf, "%s", kMakes[r % 10]); break;
            // Dividing by 10 first keeps the same model for ten rows in a row: rows 0–9 get the
            // first model, rows 10–19 the second, and the cycle repeats every 80 rows.
            case 16: snprintf(buf, sizeof buf, "%s", kModels[(r / 10) % 8]); break;
            // For c = 2 and r = 3 this gives 'A' + 2 = 'C', then "02", then (3·7919 + 2) %
            // 10000000 = 23759 padded to seven digits, then 3 % 7 = 3, so the value is
            // "C02-0023759-3".
            default: snprintf(buf, sizeof buf, "%c%02d-%07d-%d", 'A' + c, c, (r * 7919 + c) % 10000000, r % 7); break;
            }
            t.columns[c].appendText(buf);
        }
        for (int c = 20; c < 30; ++c)
            t.columns[c].appendReal((r % 1000) * 1.37 + c);
        for (int c = 30; c < 35; ++c)
            t.columns[c].appendInt(c == 30 ? r : r % 2);
    }
    return t;
}

// This builds a 24×24 pixmap of one colour, used as an image in the picture lists.
QPixmap solid(QColor c)
{
    QPixmap pm(24, 24);
    pm.fill(c);
    return pm;
}

// It declares 28 columns, referred to by the table's names but in their own order. Seven table
// columns (BARKOD_BARKODNO, DPKOD, ALINANSIPARIS, VERILENSIPARIS, FIYAT, IND1, PKOD) get no grid
// column.
void declareStockGrid(Grid &grid)
{
    using C = GridColumn;
    // The list has five images and four keyed entries. DEPO2 below reuses the same five images
    // with its own VAR/YOK keys.
    const PictureList status{{solid(Qt::green), solid(Qt::blue), solid(Qt::yellow), solid(Qt::gray), solid(Qt::red)},
                             {{"0", 4, "Yok"}, {"1", 0, "Var"}, {"2", 2, "Ara"}, {"3", 1, "Yolda"}}};
    const PictureList yesNo{{solid(Qt::white), solid(Qt::green)}, {{"0", 0, "Hayır"}, {"1", 1, "Evet"}}};
    grid.setColumns({
        C("DURUM", "Durum").pictured(status).centred(),
        C("DEPO2", "Depo").pictured({status.images, {{"VAR", 0, "Var"}, {"YOK", 4, "Yok"}}}),
        C("OEM1", "Oem1").weighted(2).hidden().sized(136).footer(Summary::Count),
        C("OEM2", "Oem2").weighted(2).hidden(),
        C("OEM3", "Oem3").weighted(2).hidden(),
        C("BARKOD", "Barkod").weighted(2),
        C("ADI", "Açıklama").weighted(3),
        C("OEM4", "Oem4").weighted(2).hidden(),
        C("STOK_STOKNO").hidden().fixed(),
        C("FINISHKOD", "Finish Kod").weighted(2).hidden(),
        C("URETICIKODU", "Üretici Kod").weighted(2).hidden(),
        C("RESIM", "Resim").pictured(yesNo),
        C("DIGERADI", "Diğer Adı").weighted(3).hidden(),
        C("OEMNO", "Oem No").weighted(2).hidden(),
        C("BIRIM", "Birim").hidden(),
        C("MARKA", "Marka").weighted(2),
        C("MODEL", "Model").weighted(2),
        C("ANAGRUP", "Ana Grup").hidden(),
        C("OZELKOD", "Özel Kod").weighted(2),
        C("KALAN").hidden().fixed(),
        C("KDV").hidden(),
        C("LISTEFIYAT1", "Liste Fiyatı").weighted(2),
        C("KAMPFIYAT", "Kampanyalı Fiyat").weighted(2),
        C("Y", "Yeni").pictured(yesNo),
        C("K", "Kampanyalı").pictured(yesNo),
        C("INDIRIMYAZI", "İndirim Oran").weighted(2).centred(),
        C("NETFIYAT", "Net Fiyatı").weighted(2),
        C("KDVDAHIL", "KDV Dahil Fiyat").weighted(3),
    });
}

// This reads Linux's /proc/self/status and sets no counter if the file can't be opened. VmHWM is
// the peak and VmRSS the current resident size, both in kB. For example, "VmHWM:   204800 kB"
// becomes "204800" after mid(6), trimming and split, and 204800 / 1024 = 200 MB.
void reportMemory(benchmark::State &state)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            state.counters["peak_MB"] = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        if (line.startsWith("VmRSS:"))
            state.counters["rss_MB"] = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
}

// A page's load: the decoded table goes into the dataset, gets its formats,
// the grid is attached and the first screen drawn.
void BM_LoadAndShow(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    Dataset ds;
    Grid grid;
    declareStockGrid(grid);
    grid.setDataset(&ds);
    grid.resize(1600, 900);
    grid.show();
    grid.grab();  // fonts and styles are loaded once per process, not per page load
    for (auto _ : state) {
        // Detaching, emptying and building the table run with timing paused, so each iteration
        // times only load, formats, attach, widths and the first grab.
        state.PauseTiming();
        grid.detach();
        ds.empty();
        wire::Table table = stockTable(rows);
        state.ResumeTiming();
        ds.load(std::move(table));
        SayiFormatiAyarla(ds);
        grid.attach();
        grid.setWidthsFromWeights();
        benchmark::DoNotOptimize(grid.grab());
    }
    // This is taken from the table of the last iteration only, in bytes divided by 1048576.
    state.counters["memory_MB"] = ds.table().memoryBytes() / 1048576.0;
    reportMemory(state);
}
// Five fixed iterations keep the 100,000-row case, which rebuilds the whole table each time,
// within a bounded run time.
BENCHMARK(BM_LoadAndShow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Construction loads, formats, attaches, shows, sizes and draws once, so every benchmark using it
// starts from a drawn grid and times only its own loop.
struct Loaded {
    Dataset ds;
    Grid grid;
    explicit Loaded(int rows)
    {
        declareStockGrid(grid);
        ds.load(stockTable(rows));
        SayiFormatiAyarla(ds);
        grid.setDataset(&ds);
        grid.resize(1600, 900);
        grid.show();
        grid.setWidthsFromWeights();
        grid.grab();
    }
};

// The user ticks two makes in the header filter of "Marka", then clears it.
void BM_HeaderFilter(benchmark::State &state)
{
    Loaded l(static_cast<int>(state.range(0)));
    int shown = 0;
    for (auto _ : state) {
        l.grid.setFilter(u"MARKA", {QStringLiteral("BOSCH"), QStringLiteral("LEMFÖRDER")});
        benchmark::DoNotOptimize(l.grid.grab());
        state.PauseTiming();
        // The count and the clearing run untimed, so each timed iteration starts unfiltered and
        // measures only applying the filter and redrawing. rows_shown keeps the last count.
        shown = l.grid.visibleRecordCount();
        l.grid.clearFilter();
        state.ResumeTiming();
    }
    state.counters["rows_shown"] = shown;
    reportMemory(state);
}
BENCHMARK(BM_HeaderFilter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Building the value list of a header filter button.
void BM_FilterValues(benchmark::State &state)
{
    Loaded l(static_cast<int>(state.range(0)));
    bool number = true;
    for (auto _ : state) {
        // The column alternates each iteration between a Double column and a text column, so the
        // reported mean mixes both kinds.
        benchmark::DoNotOptimize(l.grid.filterValues(number ? u"LISTEFIYAT1" : u"BARKOD"));
        number = !number;
    }
    reportMemory(state);
}
BENCHMARK(BM_FilterValues)->Arg(100000)->Unit(benchmark::kMillisecond);

// A click on a header: sort by the description, then by a price.
void BM_Sort(benchmark::State &state)
{
    Loaded l(static_cast<int>(state.range(0)));
    bool text = true;
    for (auto _ : state) {
        l.grid.sortBy(text ? u"ADI" : u"NETFIYAT");
        benchmark::DoNotOptimize(l.grid.grab());
        text = !text;
    }
    reportMemory(state);
}
BENCHMARK(BM_Sort)->Arg(100000)->Unit(benchmark::kMillisecond);

// Jumping through the list a page at a time, drawing every screen.
void BM_Scroll(benchmark::State &state)
{
    Loaded l(static_cast<int>(state.range(0)));
    int record = 0;
    for (auto _ : state) {
        // With 100,000 records the focus goes 4999, 9998 … 99980, then wraps to 4979, so
        // successive laps land on different records rather than repeating.
        record = (record + 4999) % l.ds.recordCount();
        l.grid.setFocusedRecord(record);
        benchmark::DoNotOptimize(l.grid.grab());
    }
    reportMemory(state);
}
BENCHMARK(BM_Scroll)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State &state)
{
    Loaded l(static_cast<int>(state.range(0)));
    // The directory and the file are removed when dir goes out of scope. file_MB reads the size
    // before that, from the last write.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stok.xlsx"));
    for (auto _ : state)
        ExcelYaz(l.grid, path);
    state.counters["file_MB"] = QFile(path).size() / 1048576.0;
    reportMemory(state);
}
BENCHMARK(BM_Export)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    // The platform is chosen when QApplication is constructed, so the variable must be set before
    // it. A value already set by the caller is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // QApplication comes first so it can take its own options out of argc/argv before the
    // benchmark library parses the rest.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
