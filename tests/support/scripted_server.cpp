/*
 * Runs a test HTTP server on loopback with cpp-httplib on its own thread: each GET or POST becomes
 * an AlinanIstek, is recorded under a lock, and is answered by the test's handler.
 * GercekSunucuyaAktar passes a recorded call on to another loopback server. KapaliPort gets a port
 * by binding a socket and then closing it. The constructor returns only once the server is
 * running, and the destructor stops and joins that thread.
 */
#include "support/scripted_server.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <stdexcept>

DenemeSunucusu::DenemeSunucusu(Isleyici isleyici, int port) : sunucu_(std::make_unique<httplib::Server>())
{
    auto cevapla = [this, isleyici](const httplib::Request &req, httplib::Response &res) {
        AlinanIstek istek;
        istek.yol = req.path;
        std::smatch m;
        // The method is the quoted segment of a path such as
        // /datasnap/rest/TServerMethods1/"Name"/; any other path leaves metod empty.
        static const std::regex desen(R"re(^/datasnap/rest/TServerMethods1/"([^"]+)"/$)re");
        if (std::regex_match(req.path, m, desen))
            istek.metod = m[1];
        istek.govde = req.body;
        istek.icerikTuru = req.get_header_value("Content-Type");
        istek.kabul = req.get_header_value("Accept");
        istek.kabulKodlama = req.get_header_value("Accept-Encoding");
        istek.yetki = req.get_header_value("Authorization");
        istek.pragma = req.get_header_value("Pragma");
        istek.uzakPort = req.remote_port;
        {
            std::lock_guard lock(kilit_);
            istekler_.push_back(istek);
        }
        const Cevap c = isleyici(istek);
        res.status = c.durum;
        res.set_content(c.govde, c.tur.c_str());
        if (!c.kodlama.empty())
            res.set_header("Content-Encoding", c.kodlama);
        for (const auto &[ad, deger] : c.basliklar)
            res.set_header(ad, deger);
    };
    sunucu_->Post(".*", cevapla);
    sunucu_->Get(".*", cevapla);
    sunucu_->set_keep_alive_max_count(1000);
    sunucu_->set_tcp_nodelay(true);
    // With port 0 the system picks a free port; a failed bind leaves port_ at 0, and the check
    // below throws.
    if (port == 0) {
        port_ = sunucu_->bind_to_any_port("127.0.0.1");
    } else if (sunucu_->bind_to_port("127.0.0.1", port)) {
        port_ = port;
    }
    if (port_ <= 0)
        throw std::runtime_error("test server could not bind");
    is_ = std::thread([this] { sunucu_->listen_after_bind(); });
    // Waiting here means a request sent right after construction finds the server listening.
    while (!sunucu_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

DenemeSunucusu::~DenemeSunucusu()
{
    sunucu_->stop();
    is_.join();
}

std::vector<AlinanIstek> DenemeSunucusu::istekler() const
{
    std::lock_guard lock(kilit_);
    return istekler_;
}

DenemeSunucusu::Cevap GercekSunucuyaAktar(int port, const AlinanIstek &istek)
{
    httplib::Client c("127.0.0.1", port);
    std::string yol = istek.yol;  // the recorded path is decoded; quotes go back as %22
    for (std::size_t p; (p = yol.find('"')) != std::string::npos;)
        yol.replace(p, 1, "%22");
    httplib::Headers basliklar;
    if (!istek.yetki.empty())
        basliklar.emplace("Authorization", istek.yetki);
    if (!istek.pragma.empty())
        basliklar.emplace("Pragma", istek.pragma);
    // The call always goes on as a POST, carrying the recorded body and content type.
    const auto r = c.Post(yol, basliklar, istek.govde, istek.icerikTuru);
    if (!r)
        return {502, R"({"error":"relay"})"};
    DenemeSunucusu::Cevap cevap{r->status, r->body};
    // Only these headers are copied back; any other header of the real answer is dropped.
    for (const char *ad : {"Pragma", "WWW-Authenticate", "Retry-After"})
        if (r->has_header(ad))
            cevap.basliklar.emplace_back(ad, r->get_header_value(ad));
    return cevap;
}

int KapaliPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t n = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
        || ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) != 0)
        throw std::runtime_error("no free port");
    ::close(s);
    // The socket is closed before returning, so nothing listens on this port.
    return ntohs(a.sin_port);
}
