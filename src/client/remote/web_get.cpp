/*
 * Runs one blocking HTTP GET on a libcurl easy handle set up from WebIstekAyari. The write
 * callback gathers the body into an Aktarim that also carries the settings. Because of that, the
 * progress callback can pass byte counts to ayar.ilerleme and stop the transfer when it returns
 * false. A transport failure becomes a std::runtime_error worded by TasimaHataMetni. Any HTTP
 * status, 4xx and 5xx included, is returned in WebYanit.durum for the caller to judge.
 */
#include "web_get.h"

#include "transport_error.h"

#include "client/common/endpoints.h"

#include <QUrl>
#include <curl/curl.h>
#include <memory>
#include <stdexcept>

namespace orvel {

namespace {

struct Aktarim {
    QByteArray govde;
    const WebIstekAyari *ayar = nullptr;
};

// Returning fewer bytes than were offered would make libcurl abort with CURLE_WRITE_ERROR, so the
// full count is acknowledged.
size_t yaz(char *veri, size_t boy, size_t adet, void *kullanici)
{
    auto *a = static_cast<Aktarim *>(kullanici);
    a->govde.append(veri, static_cast<qsizetype>(boy * adet));
    return boy * adet;
}

// A non-zero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK; the download counters are
// handed over in the order received, then total.
int ilerle(void *kullanici, curl_off_t toplam, curl_off_t alinan, curl_off_t, curl_off_t)
{
    auto *a = static_cast<Aktarim *>(kullanici);
    return a->ayar->ilerleme(alinan, toplam) ? 0 : 1;
}

struct CurlSil {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct ListeSil {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

}  // namespace

WebYanit WebGet(const QString &adres, const WebIstekAyari &ayar)
{
    std::unique_ptr<CURL, CurlSil> c(curl_easy_init());
    if (!c)
        throw std::runtime_error("HTTP istemcisi başlatılamadı");
    Aktarim aktarim;
    aktarim.ayar = &ayar;
    // The buffer is zero-filled so that, when libcurl writes nothing, TasimaHataMetni sees empty
    // text and falls back to curl_easy_strerror.
    char hata[CURL_ERROR_SIZE] = {};
    const QByteArray url = adres.toUtf8();
    std::unique_ptr<curl_slist, ListeSil> basliklar;
    for (const auto &b : ayar.basliklar)
        basliklar.reset(curl_slist_append(basliklar.release(), b.constData()));

    curl_easy_setopt(c.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, hata);
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    if (const QByteArray ca = CaDosyasi().toLocal8Bit(); !ca.isEmpty())
        curl_easy_setopt(c.get(), CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ayar.baglantiZamanAsimiMs));
    if (ayar.okumaZamanAsimiMs > 0) {
        // libcurl has no plain read time-out: a transfer slower than 1 byte/s for
        // that long is aborted, which is what a stalled read amounts to.
        curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
        // The time-out is rounded up to whole seconds, so it is never 0: 2500 ms becomes 3 s, and
        // 1 ms becomes 1 s.
        curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_TIME, static_cast<long>((ayar.okumaZamanAsimiMs + 999) / 1000));
    }
    curl_easy_setopt(c.get(), CURLOPT_FOLLOWLOCATION, ayar.yonlendirmeIzle ? 1L : 0L);
    // A redirect never leaves HTTPS for plain HTTP.
    curl_easy_setopt(c.get(), CURLOPT_REDIR_PROTOCOLS_STR,
                     adres.startsWith(QLatin1String("https:"), Qt::CaseInsensitive) ? "https" : "http,https");
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, yaz);
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &aktarim);
    if (basliklar)
        curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, basliklar.get());
    if (ayar.sikistirmaKabul)
        curl_easy_setopt(c.get(), CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    if (ayar.ilerleme) {
        curl_easy_setopt(c.get(), CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c.get(), CURLOPT_XFERINFOFUNCTION, ilerle);
        curl_easy_setopt(c.get(), CURLOPT_XFERINFODATA, &aktarim);
    }
    CURLcode sonuc = curl_easy_perform(c.get());
    if (sonuc != CURLE_OK) {
        const QUrl u(adres);
        const int port = u.port(u.scheme() == QLatin1String("https") ? 443 : 80);
        throw std::runtime_error(TasimaHataMetni(sonuc, hata, u.host().toStdString() + ":" + std::to_string(port)));
    }

    WebYanit yanit;
    // This is reached for any completed exchange, so an error status is returned here rather than
    // thrown.
    curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &yanit.durum);
    char *tur = nullptr;
    curl_easy_getinfo(c.get(), CURLINFO_CONTENT_TYPE, &tur);
    if (tur)
        yanit.icerikTuru = QString::fromLatin1(tur).toLower();
    yanit.govde = std::move(aktarim.govde);
    return yanit;
}

}  // namespace orvel
