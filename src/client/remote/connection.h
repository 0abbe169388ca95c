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
#include <mutex>
#include <string>
#include <stdexcept>
#include <vector>

namespace orvel {

// An error of the connection or of a remote call; what() is the text shown to
// the user. An answer the server refused keeps its HTTP status (0: no answer).
class ConnectionError : public std::runtime_error {
public:
    explicit ConnectionError(const std::string &metin, int durum = 0) : std::runtime_error(metin), durum_(durum) {}
    int durum() const { return durum_; }

private:
    int durum_;
};

// Who the calls are made for: the name and password typed at the login and
// the session the server gave for them. A connection and all its clones share
// one, so that a session opened by one call serves every later one.
class Credentials {
public:
    void set(const QString &ad, const QString &sifre);
    void clear();
    // The headers of the next call: the session when there is one, otherwise
    // the credentials (a server that keeps no session gets them every time).
    std::vector<std::string> headers() const;
    bool hasSession() const;
    bool hasPassword() const;
    void setSession(std::string id);
    void dropSession();

private:
    mutable std::mutex m_;
    std::string basic_;    // "Authorization: Basic …"
    std::string session_;  // the dssession id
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
    std::shared_ptr<Credentials> kimlik = std::make_shared<Credentials>();  // shared with clones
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
    Credentials &kimlik() const { return *ayarlar_.kimlik; }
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
    // of what was wrong with the answer. A session the server no longer knows
    // (401) is given up and the call sent once more with the credentials.
    std::vector<wire::Value> Cagir(const wire::Method &metod, const std::vector<wire::Value> &girdiler);

private:
    struct Tasima;  // the libcurl handle and its buffers
    ConnectionSettings ayarlar_;
    std::unique_ptr<Tasima> tasima_;
    bool acik_ = false;
    long gonder(const std::string &url, const std::string &istek);
};

// The refusal of a locked login, with the wait the server asked for.
std::string CokDenemeMetni(long bekleSaniye);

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
