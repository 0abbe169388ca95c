// A stock-list answer of 35 columns (20 text, 10 double, 5 integer) decoded from
// the body of a call into the dataset, and the server's encoding of it.
// Goal: 100,000 rows decoded and loaded in <= 1 s.
//   wire_bench --benchmark_filter=Decode/10000    (one size per run for a clean peak RSS)
#include "client/widgets/dataset.h"
#include "wire/method_catalogue.h"
#include "wire/table_form.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>

#include <map>
#include <random>

using namespace orvel;

namespace {

wire::Table stokListesi(std::size_t rows)
{
    static const char *const markalar[] = {"BOSCH", "VALEO", "MANN-FILTER", "SACHS", "LEMFÖRDER", "FEBI BİLSTEİN"};
    static const char *const parcalar[] = {"Fren Balatası Ön",   "Yağ Filtresi",       "Debriyaj Seti",
                                           "Amortisör Arka Sağ", "Rotil Alt Salıncak", "Hava Filtresi",
                                           "Triger Kayışı Seti"};
    std::mt19937 rng(42);
    wire::Table t;
    t.columns.reserve(35);
    for (int i = 0; i < 20; ++i)
        t.addColumn({"METIN" + std::to_string(i), wire::FieldType::WideString, 60});
    for (int i = 0; i < 10; ++i)
        t.addColumn({"SAYI" + std::to_string(i), wire::FieldType::Double});
    for (int i = 0; i < 5; ++i)
        t.addColumn({"TAMSAYI" + std::to_string(i), wire::FieldType::Int32});
    for (auto &c : t.columns)
        c.reserve(rows);
    std::string s;
    for (std::size_t r = 0; r < rows; ++r) {
        for (int i = 0; i < 20; ++i) {
            s = i % 3 == 0 ? std::string(parcalar[rng() % 7]) + " " + markalar[rng() % 6]
                           : "KOD-" + std::to_string(100000 + rng() % 900000);
            t.columns[i].appendText(s);
        }
        for (int i = 20; i < 30; ++i)
            t.columns[i].appendReal(static_cast<double>(rng() % 10000000) / 100.0);
        for (int i = 30; i < 35; ++i)
            t.columns[i].appendInt(static_cast<std::int64_t>(rng() % 100000));
    }
    return t;
}

std::string &cevapGovdesi(std::size_t rows)
{
    static std::map<std::size_t, std::string> govdeler;
    auto &g = govdeler[rows];
    if (g.empty()) {
        g = wire::encodeResult(wire::method("StokAraGetirOrvelOto"), {stokListesi(rows)});
        g.reserve(g.size() + 64);  // the receive buffer's room for the parser's padding
    }
    return g;
}

// Peak resident memory since the last reset (Linux: VmHWM, reset via clear_refs),
// so that building the test answer does not count.
void tepeRssSifirla()
{
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double tepeRssMiB()
{
    double kib = 0;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %lf kB", &kib) == 1)
                break;
        std::fclose(f);
    }
    return kib / 1024.0;
}

void Decode(benchmark::State &state)
{
    const std::size_t rows = static_cast<std::size_t>(state.range(0));
    std::string &govde = cevapGovdesi(rows);
    const wire::Method &m = wire::method("StokAraGetirOrvelOto");
    malloc_trim(0);
    tepeRssSifirla();
    for (auto _ : state) {
        // Decoding gives the body's table pages back, so each round reads a fresh copy.
        state.PauseTiming();
        std::string body;
        body.reserve(govde.size() + simdjson::SIMDJSON_PADDING);
        body.assign(govde);
        state.ResumeTiming();
        auto values = wire::decodeResult(m, body);
        Dataset ds;
        ds.load(std::get<wire::Table>(std::move(values.back())));
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * govde.size()));
    state.counters["MB"] = static_cast<double>(govde.size()) / 1e6;
    state.counters["peakRSS_MiB"] = tepeRssMiB();  // includes the answer body and the round's copy
}
BENCHMARK(Decode)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void Encode(benchmark::State &state)
{
    const wire::Table t = stokListesi(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = wire::tableToJson(t);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(Encode)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
