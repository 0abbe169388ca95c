// The two waits of a start, on an X server of its own (Xvfb):
// - the real client program from its start to its login window being mapped;
// - "Giriş" clicked to the main window shown with its header filled and painted,
//   through the program's own opening against a demo server on loopback.
#include "client/common/application.h"
#include "client/common/message_dialog.h"
#include "client/common/program_exit.h"
#include "client/messages/access_request_dialog.h"
#include "client/shell/app_style.h"
#include "client/shell/login_dialog.h"
#include "client/shell/main_window.h"
#include "client/shell/startup.h"
#include "support/test_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

using namespace orvel;

namespace {

constexpr int kBeklemeMs = 30000;  // a start that takes longer has failed

// An Xvfb of its own, on the first free display of a range that the desktop
// and other runs leave alone; it reports readiness through -displayfd. It does
// not reset when its last client goes (a reset refuses connections meanwhile).
class SanalEkran {
public:
    SanalEkran()
    {
        const int ilk = 200 + int(::getpid() % 500);
        for (int numara = ilk; numara < ilk + 20 && ekran_.isEmpty(); ++numara)
            baslat(numara);
    }
    ~SanalEkran()
    {
        surec_.kill();
        surec_.waitForFinished(5000);
    }
    const QString &ad() const { return ekran_; }  // empty when Xvfb did not start

private:
    void baslat(int numara)
    {
        int boru[2];
        if (::pipe(boru) != 0)
            return;
        surec_.setChildProcessModifier([yaz = boru[1]] {
            ::dup2(yaz, 3);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // goes with the benchmark, also when it aborts
        });
        surec_.start(QStringLiteral("Xvfb"),
                     {QStringLiteral(":%1").arg(numara), QStringLiteral("-displayfd"), QStringLiteral("3"),
                      QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1600x900x24"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        ::close(boru[1]);
        // A display in use ends the server before it writes its number.
        char okunan[16] = {};
        pollfd p{boru[0], POLLIN, 0};
        if (surec_.waitForStarted(10000) && ::poll(&p, 1, 10000) == 1 && ::read(boru[0], okunan, 15) > 0
            && QByteArray(okunan).trimmed().toInt() == numara)
            ekran_ = QStringLiteral(":%1").arg(numara);
        ::close(boru[0]);
        // The number may come before the server takes connections.
        for (int deneme = 0; !ekran_.isEmpty() && !baglanilir(); ++deneme) {
            if (deneme == 250 || surec_.state() != QProcess::Running)
                ekran_.clear();
            ::usleep(20000);
        }
        if (ekran_.isEmpty()) {
            surec_.kill();
            surec_.waitForFinished(5000);
        }
    }

    bool baglanilir() const
    {
        xcb_connection_t *b = xcb_connect(ekran_.toLatin1().constData(), nullptr);
        const bool tamam = !xcb_connection_has_error(b);
        xcb_disconnect(b);
        return tamam;
    }

    QProcess surec_;
    QString ekran_;
};

// Watches the X server for a top-level window being mapped.
class PencereGozcusu {
public:
    explicit PencereGozcusu(const QString &ekran)
    {
        baglanti_ = xcb_connect(ekran.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(baglanti_))
            return;
        kok_ = xcb_setup_roots_iterator(xcb_get_setup(baglanti_)).data->root;
        const uint32_t maske = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(baglanti_, kok_, XCB_CW_EVENT_MASK, &maske);
        const char ad[] = "_NET_WM_NAME";
        auto *cevap = xcb_intern_atom_reply(baglanti_, xcb_intern_atom(baglanti_, 0, sizeof ad - 1, ad), nullptr);
        if (cevap)
            ismiAtom_ = cevap->atom;
        free(cevap);
        xcb_flush(baglanti_);
    }
    ~PencereGozcusu() { xcb_disconnect(baglanti_); }
    bool hazir() const { return !xcb_connection_has_error(baglanti_) && ismiAtom_ != XCB_NONE; }

    // Waits until a window titled `baslik` is mapped; false after the time-out.
    bool bekle(const QString &baslik, int msec)
    {
        QElapsedTimer sure;
        sure.start();
        const QByteArray aranan = baslik.toUtf8();
        while (sure.elapsed() < msec) {
            pollfd p{xcb_get_file_descriptor(baglanti_), POLLIN, 0};
            ::poll(&p, 1, 50);
            while (xcb_generic_event_t *olay = xcb_poll_for_event(baglanti_)) {
                const bool eslesti = (olay->response_type & 0x7f) == XCB_MAP_NOTIFY
                                     && baslik_(reinterpret_cast<xcb_map_notify_event_t *>(olay)->window) == aranan;
                free(olay);
                if (eslesti)
                    return true;
            }
            if (xcb_connection_has_error(baglanti_))
                return false;
        }
        return false;
    }

private:
    QByteArray baslik_(xcb_window_t pencere)
    {
        auto cerez = xcb_get_property(baglanti_, 0, pencere, ismiAtom_, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
        xcb_get_property_reply_t *cevap = xcb_get_property_reply(baglanti_, cerez, nullptr);
        QByteArray ad;
        if (cevap)
            ad = QByteArray(static_cast<const char *>(xcb_get_property_value(cevap)),
                            xcb_get_property_value_length(cevap));
        free(cevap);
        return ad;
    }

    xcb_connection_t *baglanti_ = nullptr;
    xcb_window_t kok_ = 0;
    xcb_atom_t ismiAtom_ = XCB_NONE;
};

SanalEkran *gEkran = nullptr;

PencereGozcusu *gGozcu = nullptr;

// ORVEL_CLIENT_BIN measures another build of the program (a before and after).
QString istemciProgrami()
{
    const QString yol = qEnvironmentVariable("ORVEL_CLIENT_BIN");
    return yol.isEmpty() ? QStringLiteral(ORVEL_CLIENT_BIN_PATH) : yol;
}

void BM_BaslangictanGirisPenceresine(benchmark::State &state)
{
    for (auto _ : state) {
        // A home of its own: no settings file, as on a first start.
        QTemporaryDir ev;
        QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
        ortam.remove(QStringLiteral("QT_QPA_PLATFORM"));
        ortam.insert(QStringLiteral("DISPLAY"), gEkran->ad());
        ortam.insert(QStringLiteral("HOME"), ev.path());
        ortam.insert(QStringLiteral("XDG_CONFIG_HOME"), ev.filePath(QStringLiteral(".config")));
        ortam.insert(QStringLiteral("XDG_DATA_HOME"), ev.filePath(QStringLiteral(".local/share")));
        QProcess istemci;
        istemci.setProcessEnvironment(ortam);
        istemci.setProcessChannelMode(QProcess::ForwardedErrorChannel);

        QElapsedTimer sure;
        sure.start();
        istemci.start(istemciProgrami(), {});
        const bool goruldu = gGozcu->bekle(QStringLiteral("Giriş"), kBeklemeMs);
        const double saniye = sure.nsecsElapsed() / 1e9;
        istemci.kill();
        istemci.waitForFinished(5000);
        if (!goruldu) {
            state.SkipWithError("the login window did not appear");
            return;
        }
        state.SetIterationTime(saniye);
    }
}
BENCHMARK(BM_BaslangictanGirisPenceresine)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5);

// One login of the demo dealer, through the program's own opening, in a fresh
// process (like the program's only login): seconds from the click on "Giriş"
// to the main window painted with its header filled; none when it did not get
// through.
std::optional<double> GirisiOlc(const Endpoints &uclar, const QString &istasyon)
{
    QTemporaryDir dizin;
    GirisOrtami ortam;
    ortam.uclar = uclar;
    ortam.ayarDosyasi = dizin.filePath(QStringLiteral("ayar.ini"));
    ortam.kurulumKlasoru = dizin.filePath(QStringLiteral("yerel"));
    ortam.bilgisayarId = istasyon;
    ortam.istasyonYaz = [istasyon](TSonucBilgisi &k) { k.setBILGISAYARID(istasyon); };

    MainWindow pencere(uclar);
    QElapsedTimer sure;
    // The login window is modal inside the opening: type and click once it shows.
    QTimer tiklayici;
    QObject::connect(&tiklayici, &QTimer::timeout, [&] {
        auto *giris = qobject_cast<LoginDialog *>(QApplication::activeModalWidget());
        if (!giris || !giris->isVisible())
            return;
        tiklayici.stop();
        giris->adi->setText(QStringLiteral("DEMO"));
        giris->sifre->setText(QStringLiteral("1234"));
        sure.start();
        giris->loginButton->click();
    });
    tiklayici.start(5);
    try {
        ProgramiAc(pencere, std::move(ortam));
    } catch (const ProgramExit &) {
        return std::nullopt;
    }
    // The start-up task fills the header first; the opening screens that would
    // follow the task are not part of this wait.
    bool gorevBitti = false;
    pencere.BaslangicSonuAyarla([&] { gorevBitti = true; });
    QElapsedTimer sinir;
    sinir.start();
    while (pencere.kullanicilbl->text().isEmpty() && sinir.elapsed() < kBeklemeMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    pencere.repaint();
    const double saniye = sure.nsecsElapsed() / 1e9;
    const bool dolu = !pencere.kullanicilbl->text().isEmpty();
    while (!gorevBitti && sinir.elapsed() < kBeklemeMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!dolu || !gorevBitti)
        return std::nullopt;
    return saniye;
}

const char *const kGirisOlc = "--giris-olc";  // child mode: one login, its seconds on stdout

test::TestSunucu *gSunucu = nullptr;

void BM_GiristenAnaPencereye(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("ORVEL_SERVER_BIN"))
        qputenv("ORVEL_SERVER_BIN", ORVEL_SERVER_BIN_PATH);
    if (!gSunucu)
        gSunucu = new test::TestSunucu;
    const test::TestSunucu &sunucu = *gSunucu;
    for (auto _ : state) {
        QProcess olcum;
        olcum.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        olcum.start(
            QCoreApplication::applicationFilePath(),
            {QString::fromLatin1(kGirisOlc), QString::number(sunucu.rpcPort()), sunucu.webTaban(), sunucu.istasyon()});
        bool sayi = false;
        const double saniye = olcum.waitForFinished(2 * kBeklemeMs) && olcum.exitCode() == 0
                                  ? olcum.readAllStandardOutput().trimmed().toDouble(&sayi)
                                  : 0;
        if (!sayi) {
            state.SkipWithError("the login did not reach the main window");
            return;
        }
        state.SetIterationTime(saniye);
    }
}
BENCHMARK(BM_GiristenAnaPencereye)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);

// The child's part: the program's own look and hooks, one login.
int GirisOlcumuCalistir(int argc, char **argv)
{
    if (argc != 5)
        return 2;
    Endpoints uclar;
    uclar.serverHost = QStringLiteral("127.0.0.1");
    uclar.serverPort = QByteArray(argv[2]).toInt();
    uclar.webBase = QString::fromUtf8(argv[3]);
    uclar.ipEchoUrl = uclar.webBase + QStringLiteral("ip");
    uclar.installerUrl = uclar.webBase + QStringLiteral("exe/OrvelSetup.exe");
    const QString istasyon = QString::fromUtf8(argv[4]);
    WebMotoruHazirla();
    Application app(argc, argv);
    GorunumUygula(app);
    MesajSunucuAyarla([](const MesajIstegi &i) {
        std::fprintf(stderr, "message: %s\n", qPrintable(i.metin));
        return int(SonucTamam);
    });
    ProgramSonuAyarla([] {});  // a failed login is reported, not the end of the run
    const auto saniye = GirisiOlc(uclar, istasyon);
    if (!saniye)
        return 1;
    std::printf("%.6f\n", *saniye);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], kGirisOlc) == 0)
        return GirisOlcumuCalistir(argc, argv);
    SanalEkran ekran;
    if (ekran.ad().isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    gEkran = &ekran;
    PencereGozcusu gozcu(ekran.ad());
    if (!gozcu.hazir()) {
        std::fprintf(stderr, "no connection to the X server %s\n", qPrintable(ekran.ad()));
        return 1;
    }
    gGozcu = &gozcu;
    // Both the program and the login measurements run on this X server.
    qputenv("DISPLAY", ekran.ad().toLatin1());
    qunsetenv("QT_QPA_PLATFORM");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete gSunucu;  // before the application object
    benchmark::Shutdown();
    return 0;
}
