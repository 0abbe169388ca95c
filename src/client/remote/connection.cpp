/*
 * Implements the libcurl-based HTTP transport for remote calls. Open first proves that host and
 * port accept a connection with a throwaway connect-only transfer. It then builds a Tasima: one
 * reusable easy handle whose callbacks collect the body, watch for stalls and read the length,
 * session and wait headers. Cagir encodes a method call, posts it through gonder to the REST path
 * of TServerMethods1, and retries once with the password after a 401 on a session. It turns size
 * limits, time-outs, transport codes and non-200 answers into ConnectionError. Credentials,
 * reached through kimlik(), keep the Basic header and the session id under a mutex. BaglantiAc
 * wraps Open in repeated attempts with an adjustable pause.
 */
#include "connection.h"

#include "client/common/message_dialog.h"
#include "transport_error.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace orvel {

const char *const BaglantiYokMetni = "Connection cannot be nil.  Make sure the connection has been opened.";

namespace {

// A hostile or broken server must not make the client allocate without bound.
constexpr std::size_t enBuyukYanit = std::size_t(1) << 30;

// The pause between BaglantiAc attempts, in milliseconds. It is atomic so that
// BaglantiAcBeklemesiAyarla can change it while workers retry.
std::atomic<std::chrono::milliseconds::rep> beklemeMs{500};

void curlHazirla()
{
    // curl_global_init is not thread-safe, so the first Connection constructed runs it exactly
    // once.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string hostText(const QString &host)
{
    // An IPv6 literal goes in brackets inside a URL.
    return host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')) ? "[" + host.toStdString() + "]"
                                                                                 : host.toStdString();
}

std::string hataMetni(CURLcode kod, const char *tampon)
{
    // The error buffer holds libcurl's more specific text when filled; otherwise the generic text
    // for the code is used.
    return tampon[0] ? std::string(tampon) : std::string(curl_easy_strerror(kod));
}

// The text shown for a failed open or call: Turkish, naming host and port.
// "scheme://host:port/" of the server.
std::string kokAdres(const ConnectionSettings &a)
{
    return a.Scheme.toStdString() + "://" + hostText(a.HostName) + ":" + a.Port.toStdString() + "/";
}

// https verifies the certificate and the host name (libcurl's defaults, set
// here so that nothing can loosen them), against the site's CA file if given.
void sertifikaAyarla(CURL *c, const ConnectionSettings &a)
{
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without a CA file, libcurl uses its own default CA store.
    if (!a.CaFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, a.CaFile.toLocal8Bit().constData());
}

// The message itself comes from TasimaHataMetni, given the error text and "host:port".
std::string tasimaHatasi(CURLcode kod, const char *tampon, const ConnectionSettings &ayarlar)
{
    return TasimaHataMetni(kod, hataMetni(kod, tampon).c_str(),
                           hostText(ayarlar.HostName) + ":" + ayarlar.Port.toStdString());
}

}  // namespace

// One libcurl easy handle plus the state its callbacks fill during a transfer. Open creates it,
// Close destroys it, and gonder resets the per-request fields before each perform.
struct Connection::Tasima {
    CURL *easy = nullptr;
    curl_slist *basliklar = nullptr;
    // This is registered as the handle's error buffer, so it must live as long as the handle does;
    // as a member it does.
    char hata[CURL_ERROR_SIZE] = {};
    std::string govde;
    bool cokBuyuk = false;
    // Read time-out: the call fails when no byte has moved for this long.
    std::chrono::milliseconds zamanAsimi{0};
    std::chrono::steady_clock::time_point sonHareket;
    // The byte counts last seen, so that ilerleme can tell whether anything moved.
    curl_off_t alinan = 0, gonderilen = 0;
    bool zamanAsti = false;
    std::string oturum;  // dssession of the answer's Pragma
    long bekleSaniye = 0;  // Retry-After of the answer

    Tasima()
    {
        easy = curl_easy_init();
        if (!easy)
            throw ConnectionError("libcurl could not create a transfer handle");
        // This is the base header list; gonder sends a copy of it with the credential header
        // added. The empty "Expect:" stops libcurl from sending Expect: 100-continue for POST
        // bodies.
        basliklar = curl_slist_append(basliklar, "Content-Type: text/plain;charset=UTF-8");
        basliklar = curl_slist_append(basliklar, "Accept: application/json");
        basliklar = curl_slist_append(basliklar, "Expect:");
    }
    ~Tasima()
    {
        curl_easy_cleanup(easy);
        curl_slist_free_all(basliklar);
    }

    // Returning anything other than n makes libcurl abort the transfer with a write error. The cap
    // is checked before appending: a body 10 bytes short of 1 GiB that receives a 16-byte chunk is
    // flagged and stopped.
    static size_t yaz(char *veri, size_t boyut, size_t adet, void *kullanici)
    {
        auto *t = static_cast<Tasima *>(kullanici);
        const size_t n = boyut * adet;
        if (t->govde.size() + n > enBuyukYanit) {
            t->cokBuyuk = true;
            return 0;
        }
        // An allocation failure is turned into an abort rather than letting a C++ exception cross
        // libcurl's C code.
        try {
            t->govde.append(veri, n);
        } catch (...) {
            return 0;
        }
        return n;
    }

    // libcurl calls this periodically during the transfer, and any change in either count restarts
    // the stall clock. A zero time-out never aborts. An abort makes the perform fail, but Cagir
    // checks zamanAsti before the transport code, so the time-out message is the one shown.
    static int ilerleme(void *kullanici, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
    {
        auto *t = static_cast<Tasima *>(kullanici);
        const auto simdi = std::chrono::steady_clock::now();
        if (dlnow != t->alinan || ulnow != t->gonderilen) {
            t->alinan = dlnow;
            t->gonderilen = ulnow;
            t->sonHareket = simdi;
        } else if (t->zamanAsimi.count() > 0 && simdi - t->sonHareket >= t->zamanAsimi) {
            t->zamanAsti = true;
            return 1;  // aborts the transfer
        }
        return 0;
    }

    // Content-Length lets the body be received into one buffer with room for the
    // JSON parser's padding, so that a large table is never copied. Pragma
    // carries the session, Retry-After the wait of a locked login.
    static size_t baslik(char *veri, size_t boyut, size_t adet, void *kullanici)
    {
        auto *t = static_cast<Tasima *>(kullanici);
        const size_t n = boyut * adet;
        const std::string_view satir(veri, n);
        const std::size_t iki = satir.find(':');
        // Lines without a colon, such as the status line and the blank line ending the headers,
        // pass through untouched.
        if (iki == std::string_view::npos)
            return n;
        std::string ad(satir.substr(0, iki));
        // Header names are case-insensitive, so they are compared in lower case.
        for (char &c : ad)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string deger(satir.substr(iki + 1));
        const auto bas = deger.find_first_not_of(" \t"), son = deger.find_last_not_of(" \t\r\n");
        // Example: the value " 1234\r\n" becomes "1234".
        deger = bas == std::string::npos ? std::string() : deger.substr(bas, son + 1 - bas);
        if (ad == "content-length") {
            const unsigned long long uzunluk = std::strtoull(deger.c_str(), nullptr, 10);
            // A zero length or one above the cap reserves nothing. A failed reserve is ignored,
            // and the body still grows through append.
            if (uzunluk > 0 && uzunluk <= enBuyukYanit) {
                try {
                    t->govde.reserve(uzunluk + 64);
                } catch (...) {
                }
            }
        } else if (ad == "pragma") {
            t->oturum = pragmaOturumu(deger);
        } else if (ad == "retry-after") {
            // Only a number of seconds is read; any other form gives 0.
            t->bekleSaniye = std::strtol(deger.c_str(), nullptr, 10);
        }
        return n;
    }

    // "dssession=ID,dssessionexpires=MS": the id, or nothing.
    static std::string pragmaOturumu(const std::string &deger)
    {
        // Example: "dssession=abc,dssessionexpires=5" gives i=0, bas=10 and son=13 at the comma,
        // so the id is "abc". Ids longer than 128 characters are dropped.
        const std::size_t i = deger.find("dssession=");
        if (i == std::string::npos)
            return {};
        const std::size_t bas = i + 10, son = deger.find_first_of(", ;", bas);
        std::string id = deger.substr(bas, son == std::string::npos ? std::string::npos : son - bas);
        return id.size() <= 128 ? id : std::string();
    }
};

void Credentials::set(const QString &ad, const QString &sifre)
{
    // The header carries the Base64 of the UTF-8 "name:password". New credentials drop any
    // session, so the next request authenticates with them.
    const QByteArray kodlu = (ad.toUtf8() + ':' + sifre.toUtf8()).toBase64();
    std::lock_guard kilit(m_);
    basic_ = "Authorization: Basic " + kodlu.toStdString();
    session_.clear();
}

void Credentials::clear()
{
    std::lock_guard kilit(m_);
    basic_.clear();
    session_.clear();
}

std::vector<std::string> Credentials::headers() const
{
    std::lock_guard kilit(m_);
    // A session takes precedence over the password, and only one of the two headers is sent.
    if (!session_.empty())
        return {"Pragma: dssession=" + session_};
    if (!basic_.empty())
        return {basic_};
    return {};
}

bool Credentials::hasSession() const
{
    std::lock_guard kilit(m_);
    return !session_.empty();
}

bool Credentials::hasPassword() const
{
    std::lock_guard kilit(m_);
    return !basic_.empty();
}

void Credentials::setSession(std::string id)
{
    std::lock_guard kilit(m_);
    session_ = std::move(id);
}

void Credentials::dropSession()
{
    std::lock_guard kilit(m_);
    session_.clear();
}

Connection::Connection() : Connection(ConnectionSettings{}) {}
Connection::Connection(ConnectionSettings ayarlar) : ayarlar_(std::move(ayarlar))
{
    // Makes sure curl's global setup has run before any handle is created.
    curlHazirla();
}
Connection::~Connection() = default;
// The callbacks' user data is the heap-allocated Tasima, not the Connection, so a moved Connection
// leaves them valid.
Connection::Connection(Connection &&) noexcept = default;
Connection &Connection::operator=(Connection &&) noexcept = default;

void Connection::Open()
{
    // Closing first means a failed Open leaves the connection closed with acik_ false.
    Close();
    // A connect-only transfer proves that host and port take a TCP connection,
    // with the transport's own error text when they do not.
    CURL *deneme = curl_easy_init();
    if (!deneme)
        throw ConnectionError("libcurl could not create a transfer handle");
    char hata[CURL_ERROR_SIZE] = {};
    const std::string url = kokAdres(ayarlar_);
    curl_easy_setopt(deneme, CURLOPT_URL, url.c_str());
    sertifikaAyarla(deneme, ayarlar_);
    curl_easy_setopt(deneme, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(deneme, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ayarlar_.baglantiZamanAsimiMs));
    // An empty proxy string disables proxies, including any set through environment variables.
    curl_easy_setopt(deneme, CURLOPT_PROXY, "");
    // NOSIGNAL keeps libcurl's time-outs from using signals, which is needed when transfers run on
    // worker threads.
    curl_easy_setopt(deneme, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(deneme, CURLOPT_ERRORBUFFER, hata);
    const CURLcode kod = curl_easy_perform(deneme);
    curl_easy_cleanup(deneme);
    // The probe's connection is discarded; the real handle opens its own connection on the first
    // request.
    if (kod != CURLE_OK)
        throw ConnectionError(tasimaHatasi(kod, hata, ayarlar_));

    auto t = std::make_unique<Tasima>();
    sertifikaAyarla(t->easy, ayarlar_);
    curl_easy_setopt(t->easy, CURLOPT_HTTPHEADER, t->basliklar);
    curl_easy_setopt(t->easy, CURLOPT_POST, 1L);
    curl_easy_setopt(t->easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(t->easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ayarlar_.baglantiZamanAsimiMs));
    curl_easy_setopt(t->easy, CURLOPT_PROXY, "");
    curl_easy_setopt(t->easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(t->easy, CURLOPT_BUFFERSIZE, 512L * 1024);
    // Read time-out: a call whose answer stalls this long fails instead of hanging.
    // libcurl's low-speed limit would wait for the request's upload to leave its
    // averaging window first, so the stall is measured here.
    t->zamanAsimi = std::chrono::milliseconds(ayarlar_.okumaZamanAsimiMs);
    // NOPROGRESS must be 0 for libcurl to call the xferinfo callback at all.
    curl_easy_setopt(t->easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(t->easy, CURLOPT_XFERINFOFUNCTION, &Tasima::ilerleme);
    curl_easy_setopt(t->easy, CURLOPT_XFERINFODATA, t.get());
    curl_easy_setopt(t->easy, CURLOPT_ERRORBUFFER, t->hata);
    curl_easy_setopt(t->easy, CURLOPT_WRITEFUNCTION, &Tasima::yaz);
    curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(t->easy, CURLOPT_HEADERFUNCTION, &Tasima::baslik);
    curl_easy_setopt(t->easy, CURLOPT_HEADERDATA, t.get());
    // acik_ is set only after every step succeeded.
    tasima_ = std::move(t);
    acik_ = true;
}

void Connection::Close()
{
    tasima_.reset();
    acik_ = false;
}

Connection Connection::Clone() const
{
    // Only the settings are copied; the clone starts closed, with no transfer state.
    return Connection(ayarlar_);
}

std::vector<wire::Value> Connection::Cagir(const wire::Method &metod, const std::vector<wire::Value> &girdiler)
{
    if (!acik_)
        throw ConnectionError(BaglantiYokMetni);
    const std::string istek = wire::encodeParameters(metod, girdiler);
    // The method name is enclosed in URL-encoded quotes in the path, after the site's DataSnap
    // context.
    const std::string url = kokAdres(ayarlar_) + ayarlar_.DatasnapContext.toStdString() + "rest/TServerMethods1/%22"
                            + metod.name + "%22/";
    Tasima &t = *tasima_;
    // This is read before sending because gonder may store a new session. The retry happens only
    // when the failing request used a session and a password exists to fall back on.
    const bool oturumla = kimlik().hasSession();
    long durum = gonder(url, istek);
    if (durum == 401 && oturumla && kimlik().hasPassword()) {
        // The session ended (expired, the server restarted): once more with the credentials.
        kimlik().dropSession();
        durum = gonder(url, istek);
    }
    // Moving the body out and resetting the buffer keeps the handle from holding a large answer's
    // memory between calls.
    std::string govde = std::move(t.govde);
    t.govde = std::string();
    // Both flags abort the transfer, so they are checked before the transport code, which would
    // otherwise report a generic libcurl error.
    if (t.cokBuyuk)
        throw ConnectionError("The answer to " + std::string(metod.name) + " is larger than 1 GiB.");
    if (t.zamanAsti)
        throw ConnectionError(hostText(ayarlar_.HostName) + ":" + ayarlar_.Port.toStdString()
                              + " sunucusuyla iletişim hatası: zaman aşımı (" + metod.name + " yanıtı "
                              + std::to_string(ayarlar_.okumaZamanAsimiMs) + " ms içinde gelmedi)");
    if (durum < 0)
        throw ConnectionError(tasimaHatasi(CURLcode(-durum), t.hata, ayarlar_));
    // The Retry-After seconds become a wait given in minutes.
    if (durum == 429)
        throw ConnectionError(CokDenemeMetni(t.bekleSaniye), 429);
    if (durum != 200) {
        // An error text found in the body takes precedence over the bare status.
        if (auto metin = wire::errorText(govde))
            throw ConnectionError(*metin, int(durum));
        throw ConnectionError("The server answered " + std::string(metod.name) + " with HTTP status "
                                  + std::to_string(durum) + ".",
                              int(durum));
    }
    try {
        return wire::decodeResult(metod, govde);
    } catch (const std::bad_alloc &) {
        throw ConnectionError("Not enough memory for the answer to " + std::string(metod.name) + ".");
    } catch (const wire::WireError &e) {
        if (auto metin = wire::errorText(govde))
            throw ConnectionError(*metin);
        throw ConnectionError("Invalid answer to " + std::string(metod.name) + ": " + e.what());
    }
}

// Sends one request with the credentials' headers; the HTTP status, or minus
// libcurl's code when no answer came. A session the answer names is kept.
long Connection::gonder(const std::string &url, const std::string &istek)
{
    // Each request starts from cleared flags, counts and session, with the stall clock restarted
    // now.
    Tasima &t = *tasima_;
    t.govde.clear();
    t.hata[0] = 0;
    t.cokBuyuk = false;
    t.zamanAsti = false;
    t.oturum.clear();
    t.bekleSaniye = 0;
    t.alinan = t.gonderilen = 0;
    t.sonHareket = std::chrono::steady_clock::now();
    curl_slist *basliklar = nullptr;
    // The base list is copied and the credential headers appended. After the perform, the handle
    // is pointed back at the base list before the copy is freed, so it never refers to freed
    // memory.
    for (const curl_slist *b = t.basliklar; b; b = b->next)
        basliklar = curl_slist_append(basliklar, b->data);
    for (const std::string &b : kimlik().headers())
        basliklar = curl_slist_append(basliklar, b.c_str());
    curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, basliklar);
    curl_easy_setopt(t.easy, CURLOPT_URL, url.c_str());
    // POSTFIELDS does not copy the data, so istek must outlive the perform; as the caller's
    // argument, it does.
    curl_easy_setopt(t.easy, CURLOPT_POSTFIELDS, istek.data());
    curl_easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(istek.size()));
    const CURLcode kod = curl_easy_perform(t.easy);
    curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, t.basliklar);
    curl_slist_free_all(basliklar);
    if (kod != CURLE_OK)
        return -long(kod);
    long durum = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &durum);
    // Only a 200 answer stores the session it names.
    if (durum == 200 && !t.oturum.empty())
        kimlik().setSession(t.oturum);
    return durum;
}

std::string CokDenemeMetni(long bekleSaniye)
{
    // Example: 90 seconds gives (90+59)/60 = 2 minutes. A missing or zero wait still says 1
    // minute.
    const long dakika = std::max(1L, (bekleSaniye + 59) / 60);
    return "Çok sayıda hatalı giriş denemesi yapıldı. Lütfen " + std::to_string(dakika)
           + " dakika sonra tekrar deneyiniz !";
}

std::chrono::milliseconds BaglantiAcBeklemesiAyarla(std::chrono::milliseconds bekleme)
{
    // Returns the previous pause.
    return std::chrono::milliseconds(beklemeMs.exchange(bekleme.count()));
}

bool BaglantiAc(Connection &baglanti, int sonMesaj, DenemeMesajlari denemeler)
{
    // The pause follows every failed attempt, including the last, so at the default 500 ms a full
    // failure waits 5.5 s.
    constexpr int denemeSayisi = 11;
    baglanti.Close();
    for (int deneme = 0; deneme < denemeSayisi; ++deneme) {
        try {
            baglanti.Open();
            return true;
        } catch (const std::exception &e) {
            // Only std::exception is caught; a per-attempt message is shown when Goster is passed.
            if (denemeler == DenemeMesajlari::Goster)
                DuzMesaj(QString::fromUtf8(e.what()));
            baglanti.Close();
            std::this_thread::sleep_for(std::chrono::milliseconds(beklemeMs.load()));
        }
    }
    // The UI frame passes 1, so the user sees this final message; the worker frame passes 0.
    if (sonMesaj == 1)
        MesajGoster(QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"), Hata, DugmeTamam, 2);
    return false;
}

}  // namespace orvel
