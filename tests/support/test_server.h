/*
 * Runs the server executable named by ORVEL_SERVER_BIN as a child process for one test. The
 * constructor first builds a demo database with the "demo" administration command, then baslat()
 * starts "serve" on it. baslat() learns the two ports from the "listening rpc=… web=…" line the
 * server prints and stores them, so the accessors are only meaningful after it returns. durdur()
 * and baslat() can be paired to restart the same server, and the destructor calls durdur(). Any
 * failed step throws std::runtime_error, so a test fails at construction rather than against a
 * half-started server.
 */
#pragma once
// A real orvel-server for tests: a demo database in a temporary folder, served on
// ephemeral ports of the loopback interface. The binary comes from ORVEL_SERVER_BIN.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

namespace orvel::test {

class TestSunucu {
public:
    // Options read by the constructor and by every baslat(); ekServeArgumanlari is appended to the
    // serve arguments each time the server starts.
    struct Secenekler {
        int kalemSayisi = 300;              // demo items
        QString istasyon = "TESTISTASYON";  // computer id bound to the demo dealer
        QStringList ekServeArgumanlari;     // e.g. {"--client-version", "4"}
    };

    // Delegates with the defaults: 300 demo items bound to the workstation "TESTISTASYON".
    TestSunucu() : TestSunucu(Secenekler{}) {}
    explicit TestSunucu(Secenekler s) : secenekler_(std::move(s))
    {
        // Checked before any process runs, because the database and installer paths are built
        // inside this folder.
        if (!dizin_.isValid())
            throw std::runtime_error("temporary folder");
        veritabani_ = dizin_.filePath("demo.sqlite");
        // Runs synchronously, so the database exists before serve opens it; a failing demo command
        // throws out of the constructor.
        calistir({"demo", "--database", veritabani_, "--items", QString::number(secenekler_.kalemSayisi),
                  "--workstation", secenekler_.istasyon});
        baslat();
    }
    ~TestSunucu() { durdur(); }

    // Read again on every call and throws on an empty value, so a missing variable stops the test
    // at construction.
    static QString ikili()
    {
        QString yol = qEnvironmentVariable("ORVEL_SERVER_BIN");
        if (yol.isEmpty())
            throw std::runtime_error("ORVEL_SERVER_BIN is not set");
        return yol;
    }

    // Only changes the arguments of the next baslat(); a server already running keeps its own.
    void ekArgumanlar(QStringList a) { secenekler_.ekServeArgumanlari = std::move(a); }

    // Runs an administration command against the same database; `girdi` is its
    // whole standard input (user-add's password).
    void calistir(const QStringList &argumanlar, const QByteArray &girdi = {}) const
    {
        QProcess p;
        // Merged channels let readAll() in the error message carry both the output and the errors
        // of the command.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(ikili(), argumanlar);
        p.write(girdi);
        // Closing the write side gives the command end of input right after girdi; with empty
        // girdi it sees end of input at once.
        p.closeWriteChannel();
        // A timeout after 60 s and a non-zero exit code both end in the same exception.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            throw std::runtime_error(
                ("orvel-server " + argumanlar.join(' ') + " failed: " + p.readAll()).toStdString());
    }

    // Starts the server: on free ports the first time, on the same ports again
    // after durdur(), as a restarted service comes back.
    void baslat()
    {
        surec_ = std::make_unique<QProcess>();
        // Channels stay separate so that only standard output is scanned for the listening line;
        // standard error is read only for the error text.
        surec_->setProcessChannelMode(QProcess::SeparateChannels);
        // Passes the stored ports: 0 before the first start, the ports reported by the server
        // afterwards.
        QStringList args{"serve",
                         "--database",
                         veritabani_,
                         "--port",
                         QString::number(rpcPort_),
                         "--web-port",
                         QString::number(webPort_),
                         "--bind",
                         "127.0.0.1",
                         "--installer",
                         dizin_.filePath("OrvelSetup.exe")};
        args += secenekler_.ekServeArgumanlari;
        surec_->start(ikili(), args);
        if (!surec_->waitForStarted(10000))
            throw std::runtime_error("orvel-server did not start");
        // Static, so it is compiled once and shared by every instance.
        static const QRegularExpression satir(R"(listening rpc=(\d+) web=(\d+))");
        QByteArray okunan;
        // Output can arrive in pieces, so bytes accumulate and the whole buffer is matched again
        // after each read; a line split over two reads matches once complete. The loop ends when
        // no output comes for 20 s.
        while (surec_->waitForReadyRead(20000)) {
            okunan += surec_->readAllStandardOutput();
            auto m = satir.match(QString::fromUtf8(okunan));
            if (m.hasMatch()) {
                // For "listening rpc=40123 web=40124" this stores 40123 and 40124.
                rpcPort_ = m.captured(1).toInt();
                webPort_ = m.captured(2).toInt();
                return;
            }
        }
        throw std::runtime_error(
            ("orvel-server gave no port: " + okunan + surec_->readAllStandardError()).toStdString());
    }

    void durdur()
    {
        if (surec_) {
            // Asks the process to end, gives it 5 s, then kills it and waits up to 2 s more before
            // dropping it.
            surec_->terminate();
            if (!surec_->waitForFinished(5000))
                surec_->kill();
            surec_->waitForFinished(2000);
            // Once surec_ is reset, a further durdur(), such as the destructor's, does nothing.
            surec_.reset();
        }
    }

    int rpcPort() const { return rpcPort_; }
    int webPort() const { return webPort_; }
    QString webTaban() const { return QStringLiteral("http://127.0.0.1:%1/").arg(webPort_); }
    const QString &veritabani() const { return veritabani_; }
    const QString &istasyon() const { return secenekler_.istasyon; }
    QString dizin() const { return dizin_.path(); }

private:
    Secenekler secenekler_;
    QTemporaryDir dizin_;
    QString veritabani_;
    std::unique_ptr<QProcess> surec_;
    // Both ports stay 0 until the first baslat() reads what the server reports.
    int rpcPort_ = 0;
    int webPort_ = 0;
};

}  // namespace orvel::test
