// A working day in one window: the client's main window, logged in to a real
// orvel-server on loopback (offscreen), goes through rounds of every tab, a
// stock search and every window and dialog opened and closed again. After a
// warm-up the process's RSS, live QObjects, top-level widgets and open
// descriptors are taken; at the end they are compared. Exits 1 when RSS grows
// by 5 % or more, when objects, windows or descriptors do not come back to
// where they were, or when a message box was raised.
//
//   workday_bench [--rounds 500] [--warmup 25]
//   ORVEL_SERVER_BIN  server binary (default: the one of this build)
#include "client/account/collection_dialog.h"
#include "client/account/invoice_dialog.h"
#include "client/catalogue/add_to_basket_dialog.h"
#include "client/catalogue/stock_movements_dialog.h"
#include "client/catalogue/stock_page.h"
#include "client/common/application.h"
#include "client/common/background_task.h"
#include "client/common/message_dialog.h"
#include "client/common/program_exit.h"
#include "client/messages/mail_dialog.h"
#include "client/messages/password_request_dialog.h"
#include "client/orders/balance_change_dialog.h"
#include "client/orders/balances_window.h"
#include "client/orders/order_confirmation_dialog.h"
#include "client/orders/order_detail_dialog.h"
#include "client/orders/order_lines_dialog.h"
#include "client/orders/price_change_dialog.h"
#include "client/pages/grid_dialog.h"
#include "client/reps/customer_selection_dialog.h"
#include "client/reps/report_date_dialog.h"
#include "client/reps/reports_window.h"
#include "client/shell/app_style.h"
#include "client/shell/main_window.h"
#include "client/shell/opening_screens_dialog.h"
#include "client/widgets/search_box.h"
#include "support/message_capture.h"
#include "support/test_server.h"
#include "support/test_session.h"

#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
// Qt's test hook for the pixmap cache's size (exported, declared only for tests).
#define Q_TEST_QPIXMAPCACHE
#include <QPixmapCache>
#include <QSignalSpy>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <unistd.h>

// Qt's object hooks (qhooks_p.h): called for every QObject made and destroyed.
extern quintptr Q_CORE_EXPORT qtHookData[];

using namespace orvel;

namespace {

enum HookIndex { AddQObject = 3, RemoveQObject = 4 };
using ObjectHook = void (*)(QObject *);

std::atomic<long> gLiveObjects{0};
ObjectHook gNextAdd = nullptr, gNextRemove = nullptr;

void objectAdded(QObject *o)
{
    ++gLiveObjects;
    if (gNextAdd)
        gNextAdd(o);
}
void objectRemoved(QObject *o)
{
    --gLiveObjects;
    if (gNextRemove)
        gNextRemove(o);
}

void countObjects()
{
    gNextAdd = reinterpret_cast<ObjectHook>(qtHookData[AddQObject]);
    gNextRemove = reinterpret_cast<ObjectHook>(qtHookData[RemoveQObject]);
    qtHookData[AddQObject] = reinterpret_cast<quintptr>(&objectAdded);
    qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(&objectRemoved);
}

struct Sample {
    long rssKb = 0, heapKb = 0, pixmapsMb = 0, objects = 0, windows = 0, fds = 0;  // heap: malloc's blocks in use
};

// Background tasks finished, their results applied, deleted objects gone.
void settle()
{
    for (int i = 0; i < 10000; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (GorevHavuzu().activeThreadCount() == 0)
            break;
        GorevHavuzu().waitForDone(5);
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Sample sample()
{
    settle();
    // Idle pool threads (each a QThread with its event descriptor) come and go
    // with their expiry; removing them makes the counts comparable.
    GorevHavuzu().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    settle();
    Sample s;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                s.rssKb = line.mid(6).trimmed().split(' ').value(0).toLong();
    s.heapKb = long(mallinfo2().uordblks / 1024);
    s.pixmapsMb = QPixmapCache::totalUsed();  // whole megabytes, rounded up, whatever its name says
    s.objects = gLiveObjects.load();
    s.windows = long(QApplication::topLevelWidgets().size());
    s.fds = long(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
    return s;
}

// Opens a modal window through `open` and closes it once it is up and its
// loads have finished, as a user who glances at it and presses Escape.
void openAndClose(const std::function<void()> &open)
{
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (d && d->isVisible() && GorevHavuzu().activeThreadCount() == 0)
            d->reject();
    });
    closer.start();
    open();
    closer.stop();
    settle();
}

// A dialog class that opens with exec() and is closed by openAndClose.
template <class D, class... A>
std::function<void()> dialog(A &&...args)
{
    return [=] {
        D d(args...);
        d.exec();
    };
}

const char *const kSearches[] = {"FREN BALATASI", "YAG FILTRESI", "AMORTISOR", "TRIGER SETI", "RADYATOR",
                                 "BUJI",          "SU POMPASI",   "DEBRIYAJ",  "ROT BASI",    "POLEN FILTRESI"};

struct Workday {
    test::TestSunucu &server;
    MainWindow &window;
    TSonucBilgisi rep;  // a representative, for the windows of staff
    Connection repConnection;
    int stokno = 0, invoice = 0, collection = 0, order = 0;
    std::vector<std::pair<const char *, std::function<void()>>> windows;

    Workday(test::TestSunucu &s, MainWindow &mw) : server(s), window(mw)
    {
        test::SunucuVeritabani db(server.veritabani());
        const int carino = window.sbilgi.CARINO();
        stokno = db.deger("SELECT l.stokno FROM siparis_satir l JOIN siparis o ON o.idno = l.idno WHERE o.carino = ? "
                          "LIMIT 1",
                          {carino})
                     .toInt();
        invoice = db.deger("SELECT f.idno FROM fatura_satir f JOIN cari_hareket h ON h.idno = f.idno "
                           "WHERE h.carino = ? LIMIT 1",
                           {carino})
                      .toInt();
        collection = db.deger("SELECT t.idno FROM tahsilat_satir t JOIN cari_hareket h ON h.idno = t.idno "
                              "WHERE h.carino = ? LIMIT 1",
                              {carino})
                         .toInt();
        order = db.deger("SELECT idno FROM siparis WHERE carino = ? LIMIT 1", {carino}).toInt();
        rep = test::OturumAc(repConnection, server.rpcPort(), QStringLiteral("DEMO-TEMSILCI"));

        MainWindow *w = &window;
        ClientContext &ctx = window.baglam;
        windows = {
            {"stock movements", [this, w, &ctx] { StokHareketGoster(w, ctx, stokno); }},
            {"order lines", [this, w, &ctx] { SiparisHareketleriGoster(w, ctx, stokno); }},
            {"invoice", [this, w, &ctx] { FaturaAyrintiGoster(w, ctx, invoice); }},
            {"collection", [this, w, &ctx] { TahsilatAyrintiGoster(w, ctx, collection); }},
            {"order detail", [this, w, &ctx] { SiparisiIncele(w, ctx, order); }},
            {"balances", [this, w, &ctx] { BakiyeSiparisleriGoster(w, ctx); }},
            {"mail", dialog<MailDialog>(w, std::cref(ctx))},
            {"password request", dialog<PasswordRequestDialog>(w, std::cref(ctx))},
            {"opening screens", dialog<OpeningScreensDialog>(w, std::cref(w->sbilgi), std::cref(w->bagc))},
            {"add to basket", dialog<AddToBasketDialog>(w)},
            {"price change", dialog<PriceChangeDialog>(w, 100.0, 10.0)},
            {"balance change", dialog<BalanceChangeDialog>(w)},
            {"report dates", [w] { RaporTarihiSor(w, true); }},
            {"order confirmation",
             [this, w, &ctx] {
                 OrderConfirmationDialog d(w, ctx, QString(), QStringLiteral("0,00"));
                 d.exec();
             }},
            {"grid dialog", dialog<GridDialog>(w, QStringLiteral("Stok Hareketleri"), GridDialog::Buttons::Close)},
            {"reports", [this, w] { RaporlariGoster(w, repConnection, rep); }},
            {"customer selection",
             [this, w] {
                 TSonucBilgisi record = rep;
                 CustomerSelectionDialog d(w, repConnection, record, window.durumResimleri());
                 d.SepetSayisiYaz();
                 d.TusSonuclari();
                 d.exec();
             }},
        };
    }

    void search(int round)
    {
        SearchBox *box = window.araedit;
        QSignalSpy done(window.stokSayfasi, &StockPage::aramaBitti);
        box->setText(QString::fromLatin1(kSearches[round % int(std::size(kSearches))]));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
        done.wait(30000);
    }

    QString only;  // "tabs", "search", "windows" or a window's name: that part alone

    void round(int n)
    {
        if (only.isEmpty() || only == QLatin1String("tabs"))
            for (int i = 0; i < window.tabs->count(); ++i) {
                window.tabs->setCurrentIndex(i);
                settle();
            }
        if (only.isEmpty() || only == QLatin1String("search"))
            search(n);
        for (auto &[name, open] : windows)
            if (only.isEmpty() || only == QLatin1String("windows") || only == QLatin1String(name))
                openAndClose(open);
    }
};

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("ORVEL_SERVER_BIN"))
        qputenv("ORVEL_SERVER_BIN", ORVEL_SERVER_BIN_PATH);
    BellekAyarla();  // as the client's main does
    countObjects();
    Application app(argc, argv);
    GorunumUygula(app);  // the client's own style and colours, as it starts
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("rounds after the warm-up (500)"),
                                    QStringLiteral("N"), QStringLiteral("500"));
    const QCommandLineOption warmup(QStringLiteral("warmup"), QStringLiteral("warm-up rounds (25)"),
                                    QStringLiteral("N"), QStringLiteral("25"));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("one part: tabs, search, windows or a window's name"),
                                  QStringLiteral("PART"));
    const QCommandLineOption pixmapCache(QStringLiteral("pixmap-cache"),
                                         QStringLiteral("limit of Qt's pixmap cache in KB (Qt's default: 10240)"),
                                         QStringLiteral("KB"));
    // Qt's global caches are static objects, freed on a normal exit: under
    // heaptrack, what they hold shows as still allocated only without that.
    const QCommandLineOption leaveStatics(QStringLiteral("leave-statics"),
                                          QStringLiteral("end with _exit(), static objects never destroyed"));
    parser.addOptions({rounds, warmup, only, pixmapCache, leaveStatics});
    parser.process(app);
    if (parser.isSet(pixmapCache))
        QPixmapCache::setCacheLimit(parser.value(pixmapCache).toInt());

    test::MesajYakalama messages;  // every prompt answered "OK", and counted
    ProgramSonuAyarla([] { std::fprintf(stderr, "the program tried to end\n"); });
    BaglantiAcBeklemesiAyarla(std::chrono::milliseconds(50));

    test::TestSunucu::Secenekler options;
    options.kalemSayisi = 5000;
    test::TestSunucu server(options);
    Endpoints endpoints;
    endpoints.serverHost = QStringLiteral("127.0.0.1");
    endpoints.serverPort = server.rpcPort();
    endpoints.webBase = server.webTaban();
    Connection login;
    const TSonucBilgisi record = test::OturumAc(login, server.rpcPort(), server.istasyon());

    MainWindow window(endpoints, record);
    window.GirisYap();
    window.resize(1400, 900);
    window.show();
    Workday day(server, window);
    day.only = parser.value(only);

    QElapsedTimer clock;
    clock.start();
    for (int n = 0; n < parser.value(warmup).toInt(); ++n)
        day.round(n);
    const Sample before = sample();
    const double warmupSeconds = double(clock.elapsed()) / 1000;
    const int total = parser.value(rounds).toInt();
    Sample mid;
    for (int n = 0; n < total; ++n) {
        day.round(n);
        if (n == total / 2)
            mid = sample();
        if ((n + 1) % 50 == 0) {
            const Sample s = sample();
            std::printf("round %4d  rss %7ld KB  heap %7ld KB  pixmap cache %3ld MB  objects %6ld  windows %3ld  fds %3ld\n",
                        n + 1, s.rssKb, s.heapKb, s.pixmapsMb, s.objects, s.windows, s.fds);
            std::fflush(stdout);
        }
    }
    const Sample after = sample();
    const double seconds = double(clock.elapsed()) / 1000 - warmupSeconds;
    const double growth = 100.0 * double(after.rssKb - before.rssKb) / double(before.rssKb);
    std::printf("\n%d rounds (%zu windows, %d tabs and a search each) in %.0f s, %.0f ms a round\n", total,
                day.windows.size(), window.tabs->count(), seconds, 1000 * seconds / total);
    std::printf("rss %ld -> %ld KB (%+.2f %%; half-way %ld), heap in use %ld -> %ld KB, pixmap cache %ld -> %ld MB, "
                "objects %ld -> %ld, top-level widgets %ld -> %ld, fds %ld -> %ld, messages %zu\n",
                before.rssKb, after.rssKb, growth, mid.rssKb, before.heapKb, after.heapKb, before.pixmapsMb,
                after.pixmapsMb, before.objects,
                after.objects, before.windows, after.windows, before.fds, after.fds, messages.istekler.size());
    for (std::size_t i = 0; i < std::min<std::size_t>(5, messages.istekler.size()); ++i)
        std::printf("message: %s\n", qPrintable(messages.istekler[i].metin));
    const bool ok = growth < 5.0 && after.objects <= before.objects && after.windows <= before.windows
                    && after.fds <= before.fds && messages.istekler.empty();
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    if (parser.isSet(leaveStatics)) {
        server.durdur();
        std::fflush(stdout);
        _exit(ok ? 0 : 1);
    }
    return ok ? 0 : 1;
}
