/*
 * Builds the Turkish text for a failed libcurl transfer. The result code is looked up in a fixed
 * table that gives a reason and says whether the failure happened while connecting. That flag
 * picks one of two sentence forms around the server name.
 */
#include "transport_error.h"

namespace orvel {

namespace {

struct TasimaHatasi {
    CURLcode kod;
    bool baglanirken;  // the connection itself failed, nothing was exchanged
    const char *neden;
};

// A code not listed here gets the generic "beklenmeyen hata" reason with its numeric value, and it
// uses the sentence form for a failure after connecting.
constexpr TasimaHatasi tasimaHatalari[] = {
    {CURLE_COULDNT_RESOLVE_HOST, true, "sunucu adı bulunamadı"},
    {CURLE_COULDNT_RESOLVE_PROXY, true, "vekil sunucunun adı bulunamadı"},
    {CURLE_COULDNT_CONNECT, true, "bağlantı reddedildi"},
    {CURLE_SSL_CONNECT_ERROR, true, "güvenli bağlantı kurulamadı"},
    {CURLE_PEER_FAILED_VERIFICATION, true, "sunucunun sertifikası doğrulanamadı"},
    {CURLE_SSL_CACERT_BADFILE, true, "güvenilen sertifikalar okunamadı"},
    {CURLE_SSL_CERTPROBLEM, true, "istemci sertifikası kullanılamadı"},
    {CURLE_OPERATION_TIMEDOUT, false, "zaman aşımı"},
    {CURLE_GOT_NOTHING, false, "sunucu yanıt vermeden bağlantıyı kapattı"},
    {CURLE_SEND_ERROR, false, "veri gönderilemedi"},
    {CURLE_RECV_ERROR, false, "veri alınamadı"},
    {CURLE_PARTIAL_FILE, false, "yanıt eksik geldi"},
    {CURLE_WEIRD_SERVER_REPLY, false, "sunucunun yanıtı anlaşılamadı"},
    {CURLE_TOO_MANY_REDIRECTS, false, "çok fazla yönlendirme"},
    {CURLE_ABORTED_BY_CALLBACK, false, "aktarım durduruldu"},
    {CURLE_WRITE_ERROR, false, "gelen veri saklanamadı"},
    {CURLE_OUT_OF_MEMORY, false, "bellek yetersiz"},
    {CURLE_URL_MALFORMAT, false, "adres geçersiz"},
    {CURLE_UNSUPPORTED_PROTOCOL, false, "adresin protokolü desteklenmiyor"},
};

}  // namespace

std::string TasimaHataMetni(CURLcode kod, const char *curlMetni, const std::string &sunucu)
{
    const TasimaHatasi *bilinen = nullptr;
    for (const auto &h : tasimaHatalari)
        if (h.kod == kod)
            bilinen = &h;
    std::string metin = sunucu;
    // Example: CURLE_COULDNT_CONNECT for "h:443" gives "h:443 sunucusuna bağlanılamadı: bağlantı
    // reddedildi (…)", with libcurl's text in the parentheses.
    metin += bilinen && bilinen->baglanirken ? " sunucusuna bağlanılamadı: " : " sunucusuyla iletişim hatası: ";
    metin += bilinen ? std::string(bilinen->neden) : "beklenmeyen hata, kod " + std::to_string(int(kod));
    metin += " (";
    // The transfer's own error buffer is used when it holds text; otherwise libcurl's generic
    // description of the code fills the parentheses.
    metin += curlMetni && curlMetni[0] ? curlMetni : curl_easy_strerror(kod);
    metin += ")";
    return metin;
}

}  // namespace orvel
