#pragma once
// The connection to the application server (the main window's `bagc` and its
// clones): settings, open/close, one HTTP/1.1 keep-alive transport over libcurl,
// and one remote call at a time. A connection is used by one thread at a time;
// background loads work on their own Clone().
#include "client/common/endpoints.h"
#include "wire/method_catalogue.h"

#include <QString>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orvel {

// An error of the connection or of a remote call; what() is the text shown to the user.
class ConnectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ConnectionSettings {
    QString ConnectionName = QStringLiteral("DataSnapCONNECTION");
    QString DriverName = QStringLiteral("DataSnap");
    QString CommunicationProtocol = QStringLiteral("tcp/ip");
    QString Port = QStringLiteral("9090");
    QString DatasnapContext = QStringLiteral("datasnap/");
    QString HostName;
    QString Scheme = QStringLiteral("http");  // "https": TLS with certificate and host name verified
    QString CaFile;                           // CA file (PEM); empty: the system's store
    QString Filters = QStringLiteral("{}");   // no transport filters
    int DSProxyPort = 8090;
    bool LoginPrompt = false;
    int baglantiZamanAsimiMs = 5000;              // TCP connect time-out of an open
    int okumaZamanAsimiMs = OkumaZamanAsimiMs();  // a call fails when its answer stalls this long
};

class Connection {
public:
    Connection();
    explicit Connection(ConnectionSettings ayarlar);
    ~Connection();
    Connection(Connection &&) noexcept;
    Connection &operator=(Connection &&) noexcept;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const ConnectionSettings &ayarlar() const { return ayarlar_; }
    ConnectionSettings &ayarlar() { return ayarlar_; }
    void setHostName(const QString &host) { ayarlar_.HostName = host; }
    void setPort(const QString &port) { ayarlar_.Port = port; }
    void setScheme(const QString &scheme, const QString &caFile)
    {
        ayarlar_.Scheme = scheme;
        ayarlar_.CaFile = caFile;
    }

    // Establishes a TCP connection to host and port. Throws ConnectionError with the
    // transport error in Turkish, libcurl's own text in parentheses (e.g.
    // "127.0.0.1:9090 sunucusuna bağlanılamadı: bağlantı reddedildi (Failed to connect ...)").
    void Open();
    void Close();
    bool Connected() const { return acik_; }

    // An independent, closed connection with the same settings.
    Connection Clone() const;

    // One remote call: inputs in catalogue order; returns the out values then the
    // result. Throws ConnectionError with the server's error text or a description
    // of what was wrong with the answer.
    std::vector<wire::Value> Cagir(const wire::Method &metod, const std::vector<wire::Value> &girdiler);

private:
    struct Tasima;  // the libcurl handle and its buffers
    ConnectionSettings ayarlar_;
    std::unique_ptr<Tasima> tasima_;
    bool acik_ = false;
};

// The text with which a proxy refuses a closed connection (two blanks before "Make").
extern const char *const BaglantiYokMetni;

// Whether BaglantiAc shows each failed attempt. A page load tries quietly: its
// user-interface part reports the failure once, so an outage costs one message.
enum class DenemeMesajlari { Goster, Gosterme };

// (Re)opens a connection: closes it, then up to 11 attempts. Each failed attempt
// shows the error's own text in a plain message box (unless Gosterme) and waits
// (500 ms); after 11 failures and with sonMesaj 1 the shared dialog "Bağlantı
// Kurulamıyor Lütfen Tekrar Deneyin ...!" follows. Returns whether the
// connection is open.
bool BaglantiAc(Connection &baglanti, int sonMesaj, DenemeMesajlari denemeler = DenemeMesajlari::Goster);

// The wait between attempts (500 ms). Tests shorten it; returns the old value.
std::chrono::milliseconds BaglantiAcBeklemesiAyarla(std::chrono::milliseconds bekleme);

}  // namespace orvel
