// The server's answer to a search of 10,000 rows against its floor, measured in
// the same run: the same statement read straight through the store's own C
// interface (sqlite3, libpq) and written with the wire's table encoder. Reports
// the medians and their ratio, for SQLite and (with ORVEL_PG_URL, an
// administrator's URL of a running cluster) for PostgreSQL.
//
//   search_floor_bench [--benchmark_filter=sqlite|postgresql]
//   ORVEL_SERVER_BIN  server binary (default: the one of this build)
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <charconv>
#include <chrono>
#include <csignal>
#include <httplib.h>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "server/methods/catalogue.h"
#include "server/store/search_index.h"
#include "wire/table_form.h"

using namespace orvel;

namespace {

constexpr int kSatir = 10000;
constexpr const char *kKelime = "HEPSI";  // given to every item, so that one search answers them all

// The environment variable wins when it is set and non-empty; otherwise the build-time path
// ORVEL_SERVER_BIN_PATH is used.
QString serverBin()
{
    const QString env = qEnvironmentVariable("ORVEL_SERVER_BIN");
    return env.isEmpty() ? QStringLiteral(ORVEL_SERVER_BIN_PATH) : env;
}

// Runs one server subcommand to the end with stdout and stderr merged, so that on failure why
// holds the command line followed by everything the tool printed; a ten-minute timeout, a process
// that never starts and a non-zero exit code all count as failure.
bool tool(const QStringList &args, std::string &why)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(serverBin(), args);
    if (p.waitForFinished(600000) && p.exitCode() == 0)
        return true;
    why = "orvel-server " + args.join(u' ').toStdString() + ": " + p.readAll().toStdString();
    return false;
}

// Opens a fresh connection for this one statement and closes it again; only PGRES_COMMAND_OK
// counts as success, and on anything else why gets the connection's error text.
bool pgAdmin(const std::string &url, const std::string &sql, std::string &why)
{
    PGconn *c = PQconnectdb(url.c_str());
    PGresult *r = PQexec(c, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok)
        why = PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    return ok;
}

// libpq takes "postgresql://..." as it is; the server wants a path to a database.
std::string withDatabase(const std::string &url, const QString &db)
{
    QUrl u(QString::fromStdString(url));
    u.setPath(QLatin1Char('/') + db);
    return u.toString().toStdString();
}

// Takes the samples by value so the sort leaves the caller's vector unchanged; for an even count
// it picks the upper middle, e.g. four samples give index 2, and an empty vector gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A demo database of kSatir items that all carry kKelime, served on loopback.
class Ortam {
public:
    // Each failure stores its reason in why and returns early, so callers must check why before
    // using location or port. The steps run in order: create the PostgreSQL database, seed the
    // demo, tag items 1..kSatir with kKelime, start the server, wait for its port.
    explicit Ortam(bool postgres) : postgres_(postgres)
    {
        if (postgres_) {
            adminUrl_ = qEnvironmentVariable("ORVEL_PG_URL").toStdString();
            if (adminUrl_.empty()) {
                why = "ORVEL_PG_URL is not set";
                return;
            }
            // The process id keeps the name apart from other runs on the same cluster.
            const QString name = QStringLiteral("orvel_bench_%1").arg(QCoreApplication::applicationPid());
            if (!pgAdmin(adminUrl_, "CREATE DATABASE " + name.toStdString(), why))
                return;
            // Set only after CREATE DATABASE succeeded, so the destructor drops only a database
            // this object made.
            pgDatabase_ = name.toStdString();
            location = withDatabase(adminUrl_, name);
        } else {
            location = dir_.filePath(QStringLiteral("bench.db")).toStdString();
        }
        const QString db = QString::fromStdString(location);
        // The || short-circuits, so keyword-add does not run if the demo could not be built.
        if (!tool({"demo", "--database", db, "--items", QString::number(kSatir), "--workstation", "BENCH"}, why)
            || !tool(
                {"keyword-add", "--database", db, "--word", kKelime, "--from", "1", "--to", QString::number(kSatir)},
                why))
            return;
        // Port 0 lets the server choose free ports, and --max-search-rows is raised to kSatir so
        // that its answer can carry every row.
        server_.start(serverBin(),
                      {"serve", "--database", db, "--port", "0", "--web-port", "0", "--quiet", "--max-search-rows",
                       QString::number(kSatir), "--installer", dir_.filePath("OrvelSetup.exe")});
        static const QRegularExpression listening(R"(listening rpc=(\d+))");
        QByteArray out;
        // Output may come in pieces, so it is gathered and matched again after each read; each
        // wait allows 30 s, and the loop ends once the rpc port appears.
        while (server_.waitForReadyRead(30000)) {
            out += server_.readAllStandardOutput();
            const auto m = listening.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                port = m.captured(1).toInt();
                return;
            }
        }
        // Reached when the server exits or stays silent for 30 s without printing its listening
        // line.
        why = "orvel-server did not start: " + server_.readAllStandardError().toStdString();
    }
    ~Ortam()
    {
        // SIGTERM, then up to 10 s for the server to exit; WITH (FORCE) lets the drop go ahead
        // even if connections to the database are still open.
        if (server_.state() == QProcess::Running) {
            ::kill(pid_t(server_.processId()), SIGTERM);
            server_.waitForFinished(10000);
        }
        std::string ignored;
        if (!pgDatabase_.empty())
            pgAdmin(adminUrl_, "DROP DATABASE IF EXISTS " + pgDatabase_ + " WITH (FORCE)", ignored);
    }

    std::string why;
    std::string location;  // file or URL of the database
    int port = 0;

private:
    bool postgres_;
    // Used in both modes, because the installer path given to serve points into it.
    QTemporaryDir dir_;
    std::string adminUrl_, pgDatabase_;
    QProcess server_;
};

// The floor's columns take their kind from the store's first row.
wire::Column &column(wire::Table &t, std::size_t i, const char *name, wire::FieldType type)
{
    // Adds the column only the first time index i is seen, which is on the first row, so name and
    // kind come from that row's value; later rows append to the existing column. A wide string
    // column gets 100 as its third field, the others 0.
    if (t.columns.size() <= i)
        t.addColumn({name, type, type == wire::FieldType::WideString ? 100 : 0});
    return t.columns[i];
}

// The floor on SQLite: the statement read with sqlite3 and encoded.
class SqliteTaban {
public:
    explicit SqliteTaban(const std::string &file)
    {
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
        // As the server opens its connections.
        sqlite3_exec(db_, "PRAGMA mmap_size=1073741824; PRAGMA cache_size=-16000; PRAGMA temp_store=MEMORY", nullptr,
                     nullptr, nullptr);
        // Persistent because it is stepped once every iteration; the flag is false here and true
        // in PostgresTaban.
        sqlite3_prepare_v3(db_, server::stokAramaSql(false), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
        // Built once and kept in metin_, because yanit binds it with SQLITE_STATIC, which requires
        // the bytes to outlive the stepping.
        metin_ = server::stokAramaMetni({kKelime}, false).toStdString();
    }
    ~SqliteTaban()
    {
        sqlite3_finalize(stmt_);
        sqlite3_close(db_);
    }

    std::string yanit(std::size_t &rows)
    {
        // Reset rewinds the statement left at SQLITE_DONE by the last call; parameter 1 is the
        // search text, parameter 2 the row limit.
        sqlite3_reset(stmt_);
        sqlite3_bind_text(stmt_, 1, metin_.c_str(), int(metin_.size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt_, 2, kSatir);
        wire::Table t;
        const int n = sqlite3_column_count(stmt_);
        while (sqlite3_step(stmt_) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) {
                const char *name = sqlite3_column_name(stmt_, i);
                // The kind is read per value; NULL and blob values fall through to the text
                // branch, where a null pointer becomes an empty string.
                switch (sqlite3_column_type(stmt_, i)) {
                case SQLITE_INTEGER:
                    column(t, std::size_t(i), name, wire::FieldType::Int32).appendInt(sqlite3_column_int64(stmt_, i));
                    break;
                case SQLITE_FLOAT:
                    column(t, std::size_t(i), name, wire::FieldType::Double)
                        .appendReal(sqlite3_column_double(stmt_, i));
                    break;
                default: {
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, i));
                    column(t, std::size_t(i), name, wire::FieldType::WideString)
                        .appendText(std::string_view(text ? text : "", std::size_t(sqlite3_column_bytes(stmt_, i))));
                }
                }
            }
        }
        rows = t.rowCount();
        return wire::tableToJson(t);
    }

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
    std::string metin_;
};

// The floor on PostgreSQL: the statement run with libpq and encoded.
class PostgresTaban {
public:
    // Renumbers each '?' in order into libpq's $n form, e.g. "... LIKE ? LIMIT ?" becomes "...
    // LIKE $1 LIMIT $2"; it is prepared once under the name "taban".
    explicit PostgresTaban(const std::string &url) : conn_(PQconnectdb(url.c_str()))
    {
        std::string sql;
        int n = 0;
        for (const char *p = server::stokAramaSql(true); *p; ++p)
            sql += *p == '?' ? "$" + std::to_string(++n) : std::string(1, *p);
        PQclear(PQprepare(conn_, "taban", sql.c_str(), 0, nullptr));
        metin_ = server::stokAramaMetni({kKelime}, true).toStdString();
    }
    ~PostgresTaban() { PQfinish(conn_); }

    std::string yanit(std::size_t &rows)
    {
        const std::string limit = std::to_string(kSatir);
        const char *values[] = {metin_.c_str(), limit.c_str()};
        // All parameters travel as text, with null types, lengths and formats, so the limit is
        // sent as its decimal string; the result is asked for in text form too.
        PGresult *r = PQexecPrepared(conn_, "taban", 2, values, nullptr, nullptr, 0);
        wire::Table t;
        const int n = PQnfields(r), count = PQntuples(r);
        // Here the column kinds come from the result's type OIDs rather than the first row: the
        // OIDs listed map to Int32 or Double, and every other OID to WideString.
        for (int i = 0; i < n; ++i) {
            const Oid type = PQftype(r, i);
            t.addColumn({PQfname(r, i),
                         type == 20 || type == 21 || type == 23       ? wire::FieldType::Int32
                         : type == 700 || type == 701 || type == 1700 ? wire::FieldType::Double
                                                                      : wire::FieldType::WideString,
                         0});
        }
        for (int row = 0; row < count; ++row) {
            for (int i = 0; i < n; ++i) {
                wire::Column &c = t.columns[std::size_t(i)];
                const char *v = PQgetvalue(r, row, i);
                const int len = PQgetlength(r, row, i);
                // Values arrive as text and are parsed with from_chars; one that does not parse
                // keeps 0.
                if (c.storage() == wire::Storage::Integer) {
                    std::int64_t x = 0;
                    std::from_chars(v, v + len, x);
                    c.appendInt(x);
                } else if (c.storage() == wire::Storage::Real) {
                    double x = 0;
                    std::from_chars(v, v + len, x);
                    c.appendReal(x);
                } else {
                    c.appendText(std::string_view(v, std::size_t(len)));
                }
            }
        }
        PQclear(r);
        rows = t.rowCount();
        return wire::tableToJson(t);
    }

private:
    PGconn *conn_;
    std::string metin_;
};

// One search through the server: the whole answer on a keep-alive connection.
std::size_t sunucuYaniti(httplib::Client &cli, const std::string &body, bool &ok)
{
    // The method name sits between %22 quotes in the path; ok is true only for status 200, and a
    // failed request returns a size of 0.
    const httplib::Result r = cli.Post("/datasnap/rest/TServerMethods1/%22StokAraGetirOrvelOto%22/", body,
                                       "text/plain;charset=UTF-8");
    ok = r && r->status == 200;
    return r ? r->body.size() : 0;
}

template <class Taban>
void olc(benchmark::State &state, bool postgres)
{
    Ortam ortam(postgres);
    // An environment that could not be built, e.g. ORVEL_PG_URL unset for PostgreSQL, skips the
    // benchmark with its reason.
    if (!ortam.why.empty()) {
        state.SkipWithError(ortam.why.c_str());
        return;
    }
    // Declared after ortam, so it is destroyed first and its connection closes before the database
    // is dropped.
    Taban taban(ortam.location);
    httplib::Client cli("127.0.0.1", ortam.port);
    cli.set_read_timeout(60, 0);
    cli.set_tcp_nodelay(true);
    // The demo dealer's session, opened once with his password.
    const httplib::Result giris = cli.Post("/datasnap/rest/TServerMethods1/%22KargoVer%22/",
                                           {{"Authorization", "Basic REVNTzoxMjM0"}}, "", "text/plain;charset=UTF-8");
    const std::string pragma = giris ? giris->get_header_value("Pragma") : std::string();
    cli.set_default_headers({{"Pragma", pragma.substr(0, pragma.find(','))}});
    const std::string body =
        std::string("{\"_parameters\":[\"") + kKelime
        + R"(",{"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FSirano":1,"FCARINO":1,"FMusteriTipi":5}}]})";

    // Warm-up, and the check that both answer every row.
    bool ok = false;
    std::size_t rows = 0;
    const std::size_t bytes = sunucuYaniti(cli, body, ok);
    taban.yanit(rows);
    // The warm-up needs the server to answer at least 100 bytes a row (1,000,000 bytes for 10,000
    // rows) and the floor to return exactly kSatir rows.
    if (!ok || rows != std::size_t(kSatir) || bytes < 100u * kSatir) {
        state.SkipWithError("the search did not answer every row");
        return;
    }
    std::vector<double> sunucu, tabanMs;
    using Clock = std::chrono::steady_clock;
    // Server and floor run back to back within each iteration, so both see the store in much the
    // same cache state.
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(sunucuYaniti(cli, body, ok));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(taban.yanit(rows).size());
        const auto t2 = Clock::now();
        if (!ok) {
            state.SkipWithError("the server failed a search");
            return;
        }
        sunucu.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        tabanMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        // With manual time, only the server's answer counts as the iteration time; the floor is
        // reported only through its counter.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double s = median(sunucu), f = median(tabanMs);
    state.counters["sunucu_ms"] = s;
    state.counters["taban_ms"] = f;
    // The ratio is how many floors fit in one server answer, e.g. a 120 ms server against a 40 ms
    // floor gives 3; a floor median of 0 gives 0.
    state.counters["oran"] = f > 0 ? s / f : 0;
    state.counters["satir"] = kSatir;
}

void BM_Arama10000SunucuVeTaban_sqlite(benchmark::State &state)
{
    olc<SqliteTaban>(state, false);
}
void BM_Arama10000SunucuVeTaban_postgresql(benchmark::State &state)
{
    olc<PostgresTaban>(state, true);
}
// With 21 iterations the median is an actual sample, the 11th of the sorted list.
BENCHMARK(BM_Arama10000SunucuVeTaban_sqlite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);
BENCHMARK(BM_Arama10000SunucuVeTaban_postgresql)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);

}  // namespace

int main(int argc, char **argv)
{
    // The Qt application object exists before any Ortam starts a QProcess and lasts until the
    // benchmarks end.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
