#pragma once
// A small HTTP server on a real loopback socket, answering remote calls with
// whatever a test wants, and recording what it received.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

struct AlinanIstek {
    std::string yol;    // decoded path
    std::string metod;  // remote method name taken from the path
    std::string govde;
    std::string icerikTuru;
    std::string kabul;
    std::string kabulKodlama;  // Accept-Encoding
    std::string yetki;         // Authorization
    std::string pragma;        // Pragma (the session)
    int uzakPort = 0;          // client side port: tells TCP connections apart
};

class DenemeSunucusu {
public:
    struct Cevap {
        int durum = 200;
        std::string govde;
        std::string tur = "application/json";
        std::string kodlama = {};  // Content-Encoding, when set
        std::vector<std::pair<std::string, std::string>> basliklar = {};  // e.g. Pragma, Retry-After
    };
    using Isleyici = std::function<Cevap(const AlinanIstek &)>;

    // port 0: any free port.
    explicit DenemeSunucusu(Isleyici isleyici, int port = 0);
    ~DenemeSunucusu();

    int port() const { return port_; }
    std::vector<AlinanIstek> istekler() const;

private:
    std::unique_ptr<httplib::Server> sunucu_;
    std::thread is_;
    int port_ = 0;
    mutable std::mutex kilit_;
    std::vector<AlinanIstek> istekler_;
};

// Passes a received call on to a real server on the loopback `port`, with its
// credentials or session, and gives back its answer and the headers of the
// session (502 when it cannot be reached).
DenemeSunucusu::Cevap GercekSunucuyaAktar(int port, const AlinanIstek &istek);

// A loopback port that nothing listens on.
int KapaliPort();
