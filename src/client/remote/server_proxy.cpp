/*
 * Client-side stubs for the server's remote methods, each a thin wrapper over one borrowed
 * Connection that must already be open. Every stub packs its arguments into wire values in the
 * catalogue's input order and sends them through cagir, which looks the method up by name and
 * makes one Connection::Cagir call. It then unpacks the answer with one of three helpers: sonuc
 * for a scalar or object result, tablo for a table result, or akis for a stream whose announced
 * size comes back as the first out value. Objects go out through nesne and date-times through
 * tarih. Errors from the connection or the server propagate as ConnectionError, and nothing here
 * retries beyond what Connection::Cagir does.
 */
#include "server_proxy.h"

#include "wire/object_form.h"

#include <QDate>
#include <QTime>

namespace orvel {

// The one-argument constructor delegates to the flagged one, whose bool is never read, so both
// behave alike and always check that the connection is open.
TServerMethods1Client::TServerMethods1Client(Connection &baglanti) : TServerMethods1Client(baglanti, true) {}

// Holds a reference, not a copy: the Connection must outlive this client, and since every call
// goes over it, the client is bound to one thread just as its connection is.
TServerMethods1Client::TServerMethods1Client(Connection &baglanti, bool) : baglanti_(baglanti)
{
    // Refuses a closed connection before any call is attempted, using the text a proxy gives for a
    // closed connection, so the user sees the same message either way.
    if (!baglanti_.Connected())
        throw ConnectionError(BaglantiYokMetni);
}

// The name is handed to wire::method as written, so it must be spelled as the catalogue spells it
// (e.g. AcilisREklamVer, SiparisAytintisiDip). The returned vector holds the out values first and
// the result last.
std::vector<wire::Value> TServerMethods1Client::cagir(const char *metod, std::vector<wire::Value> girdiler)
{
    return baglanti_.Cagir(wire::method(metod), girdiler);
}

// Passes the optional as it is, empty or not, to wire::objectValue, which decides how each case is
// encoded.
wire::Value TServerMethods1Client::nesne(const std::optional<TSonucBilgisi> &kayit)
{
    return wire::objectValue(kayit);
}

// Only the date part is checked: an invalid date, such as that of a default-constructed QDateTime,
// throws ConnectionError before anything is sent.
wire::Value TServerMethods1Client::tarih(const QDateTime &zaman)
{
    const QDate g = zaman.date();
    const QTime s = zaman.time();
    if (!g.isValid())
        throw ConnectionError("A date parameter is not a valid date.");
    // Date and time down to milliseconds all go to wire::dayNumber, so the time of day travels in
    // the same value rather than being dropped.
    return wire::Date{wire::dayNumber(g.year(), g.month(), g.day(), s.hour(), s.minute(), s.second(), s.msec())};
}

// The values were checked against the catalogue when the answer was decoded.
wire::Value TServerMethods1Client::sonuc(std::vector<wire::Value> &&degerler)
{
    // Takes the last element, which Connection::Cagir places after any out values. The vector is
    // taken by rvalue because moving the result out leaves it spent.
    return std::move(degerler.back());
}

wire::Table TServerMethods1Client::tablo(std::vector<wire::Value> &&degerler)
{
    // std::get throws std::bad_variant_access, not ConnectionError, if the result is not a table;
    // this relies on the decode-time check against the catalogue noted above.
    return std::get<wire::Table>(std::move(degerler.back()));
}

QByteArray TServerMethods1Client::akis(std::vector<wire::Value> &&degerler, qint64 &boy)
{
    // Stream methods answer with the announced size as the first out value and the bytes as the
    // result. For example, an answer {4096, <4096 bytes>} sets boy to 4096. BelgeIndirVeAc
    // compares this size with the byte count to refuse a stream that arrived short.
    boy = std::get<std::int64_t>(degerler.front());
    return std::get<QByteArray>(std::move(degerler.back()));
}

std::optional<TAcilisEkranlariki> TServerMethods1Client::AcilisEkranlarVer2()
{
    return wire::objectFrom<TAcilisEkranlariki>(sonuc(cagir("AcilisEkranlarVer2", {})));
}

int TServerMethods1Client::AcilisReklamAdet()
{
    // std::get requires the result to be exactly std::int32_t; it is then returned as int.
    return std::get<std::int32_t>(sonuc(cagir("AcilisReklamAdet", {})));
}

std::optional<TAcilisEkran> TServerMethods1Client::AcilisREklamVer(int sira)
{
    return wire::objectFrom<TAcilisEkran>(sonuc(cagir("AcilisREklamVer", {sira})));
}

// The three Bakiye stubs share their first seven inputs in this order, and BakiyeFiyatDegistir
// adds fiyat and ind after barkod. Order matters because inputs are matched by position in the
// catalogue.
int TServerMethods1Client::BakiyeDegistir(const std::optional<TSonucBilgisi> &k, int stokno, int sepetsirano,
                                          int siparissirano, double Adet, double Bakiye, const QString &barkod)
{
    return std::get<std::int32_t>(
        sonuc(cagir("BakiyeDegistir", {nesne(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod})));
}

int TServerMethods1Client::BakiyeDuzenle(const std::optional<TSonucBilgisi> &k, int stokno, int sepetsirano,
                                         int siparissirano, double Adet, double Bakiye, const QString &barkod)
{
    return std::get<std::int32_t>(
        sonuc(cagir("BakiyeDuzenle", {nesne(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod})));
}

int TServerMethods1Client::BakiyeFiyatDegistir(const std::optional<TSonucBilgisi> &k, int stokno, int sepetsirano,
                                               int siparissirano, double Adet, double Bakiye, const QString &barkod,
                                               double fiyat, double ind)
{
    return std::get<std::int32_t>(sonuc(cagir(
        "BakiyeFiyatDegistir", {nesne(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod, fiyat, ind})));
}

wire::Table TServerMethods1Client::BakiyelerVer2(int carino)
{
    return tablo(cagir("BakiyelerVer2", {carino}));
}

wire::Table TServerMethods1Client::BalonGetir(const std::optional<TSonucBilgisi> &bil)
{
    return tablo(cagir("BalonGetir", {nesne(bil)}));
}

// The three banner stubs differ only in the method name: none takes an input, and each returns
// bytes plus the announced size through akis.
QByteArray TServerMethods1Client::BannerResimVer(qint64 &size)
{
    return akis(cagir("BannerResimVer", {}), size);
}

QByteArray TServerMethods1Client::BannerResimVer2(qint64 &size)
{
    return akis(cagir("BannerResimVer2", {}), size);
}

QByteArray TServerMethods1Client::BannerResimVer3(qint64 &size)
{
    return akis(cagir("BannerResimVer3", {}), size);
}

std::optional<TSonucBilgisi> TServerMethods1Client::BuyukGetir(const QString &idsi)
{
    return wire::objectFrom<TSonucBilgisi>(sonuc(cagir("BuyukGetir", {idsi})));
}

wire::Table TServerMethods1Client::CariAra(const std::optional<TSonucBilgisi> &bil, const QString &aranan)
{
    return tablo(cagir("CariAra", {nesne(bil), aranan}));
}

wire::Table TServerMethods1Client::CariEkstreVer(int carino)
{
    return tablo(cagir("CariEkstreVer", {carino}));
}

wire::Table TServerMethods1Client::CariSepetVer(const std::optional<TSonucBilgisi> &bil, int n)
{
    return tablo(cagir("CariSepetVer", {nesne(bil), n}));
}

QString TServerMethods1Client::CariVadeGunGecmismiBul(int carino)
{
    return std::get<QString>(sonuc(cagir("CariVadeGunGecmismiBul", {carino})));
}

wire::Table TServerMethods1Client::FaturaAltGetir(int idnosu)
{
    return tablo(cagir("FaturaAltGetir", {idnosu}));
}

wire::Table TServerMethods1Client::FaturaGetir(int carino, int idnosu)
{
    return tablo(cagir("FaturaGetir", {carino, idnosu}));
}

wire::Table TServerMethods1Client::KampanyaliVer2(int cario, int satici)
{
    return tablo(cagir("KampanyaliVer2", {cario, satici}));
}

wire::Table TServerMethods1Client::KargolarVer(int gn)
{
    return tablo(cagir("KargolarVer", {gn}));
}

wire::Table TServerMethods1Client::KargoVer()
{
    return tablo(cagir("KargoVer", {}));
}

QString TServerMethods1Client::KayanYaziGetir()
{
    return std::get<QString>(sonuc(cagir("KayanYaziGetir", {})));
}

// MailGonserCari and MailGonserCariNormal send sixteen strings in this exact order, and the second
// adds konu at the end. Swapping two arguments of the same type still compiles and would go out
// unnoticed.
int TServerMethods1Client::MailGonserCari(const QString &idsi, const QString &baslik, const QString &firmaadi,
                                          const QString &adres1, const QString &adres2, const QString &ilce,
                                          const QString &sehir, const QString &telefon, const QString &fax,
                                          const QString &vd, const QString &vn, const QString &yetkili,
                                          const QString &kullaniciadi, const QString &sifre, const QString &mail,
                                          const QString &kargoambar)
{
    return std::get<std::int32_t>(
        sonuc(cagir("MailGonserCari", {idsi, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn,
                                       yetkili, kullaniciadi, sifre, mail, kargoambar})));
}

int TServerMethods1Client::MailGonserCariNormal(const QString &idsi, const QString &baslik, const QString &firmaadi,
                                                const QString &adres1, const QString &adres2, const QString &ilce,
                                                const QString &sehir, const QString &telefon, const QString &fax,
                                                const QString &vd, const QString &vn, const QString &yetkili,
                                                const QString &kullaniciadi, const QString &sifre, const QString &mail,
                                                const QString &kargoambar, const QString &konu)
{
    return std::get<std::int32_t>(
        sonuc(cagir("MailGonserCariNormal", {idsi, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn,
                                             yetkili, kullaniciadi, sifre, mail, kargoambar, konu})));
}

std::optional<TMobilCariBilgisi> TServerMethods1Client::MobilCariBilgisiGetir(int sirano, const QString &_idsi)
{
    return wire::objectFrom<TMobilCariBilgisi>(sonuc(cagir("MobilCariBilgisiGetir", {sirano, _idsi})));
}

wire::Table TServerMethods1Client::OncekiSiparisler(int carino)
{
    return tablo(cagir("OncekiSiparisler", {carino}));
}

wire::Table TServerMethods1Client::RaporAlinanSiparisler(const std::optional<TSonucBilgisi> &bilgi,
                                                         const QDateTime &tarih1, const QDateTime &tarih2)
{
    // Both bounds pass through tarih, and a braced list is evaluated left to right, so if both
    // dates are invalid, the error thrown is the one from tarih1.
    return tablo(cagir("RaporAlinanSiparisler", {nesne(bilgi), tarih(tarih1), tarih(tarih2)}));
}

wire::Table TServerMethods1Client::RaporEnCokSatilanStoklar(const std::optional<TSonucBilgisi> &bilgi,
                                                            const QDateTime &tarih1, const QDateTime &tarih2)
{
    return tablo(cagir("RaporEnCokSatilanStoklar", {nesne(bilgi), tarih(tarih1), tarih(tarih2)}));
}

QByteArray TServerMethods1Client::RaporGetir(int raporno, int bolum, int idno, int carino, const QString &saticiadi,
                                             const QDateTime &tarih1, const QDateTime &tarih2, qint64 &size)
{
    // Like ResimVer5 and SAnalPosPdfVer, this is a stream call: the size comes back through size
    // and the content as bytes, which suits BelgeIndirVeAc's size check.
    return akis(cagir("RaporGetir", {raporno, bolum, idno, carino, saticiadi, tarih(tarih1), tarih(tarih2)}), size);
}

QByteArray TServerMethods1Client::ResimVer5(int stokno, qint64 &boy)
{
    return akis(cagir("ResimVer5", {stokno}), boy);
}

QByteArray TServerMethods1Client::SAnalPosPdfVer(int sirano, qint64 &boy)
{
    return akis(cagir("SAnalPosPdfVer", {sirano}), boy);
}

int TServerMethods1Client::SanalposSiranoVer(int idnosu)
{
    return std::get<std::int32_t>(sonuc(cagir("SanalposSiranoVer", {idnosu})));
}

// SepetEkle2 and SepetGuncelle2 send fourteen inputs with the same layout, except that the
// eleventh is k in one and _sepetsirano in the other.
int TServerMethods1Client::SepetEkle2(const std::optional<TSonucBilgisi> &bilgim, int carino, int stokno,
                                      const QString &barkod, const QString &stokadi, double miktar, double kdv,
                                      double fiyat, double ind1, int verenid, int k, double ind2, double ind3,
                                      double ind4)
{
    return std::get<std::int32_t>(sonuc(cagir("SepetEkle2", {nesne(bilgim), carino, stokno, barkod, stokadi, miktar,
                                                             kdv, fiyat, ind1, verenid, k, ind2, ind3, ind4})));
}

int TServerMethods1Client::SepetGuncelle2(const std::optional<TSonucBilgisi> &bilgim, int carino, int stokno,
                                          const QString &barkod, const QString &stokadi, double miktar, double kdv,
                                          double fiyat, double ind1, int verenid, int _sepetsirano, double ind2,
                                          double ind3, double ind4)
{
    return std::get<std::int32_t>(
        sonuc(cagir("SepetGuncelle2", {nesne(bilgim), carino, stokno, barkod, stokadi, miktar, kdv, fiyat, ind1,
                                       verenid, _sepetsirano, ind2, ind3, ind4})));
}

int TServerMethods1Client::SepetHepsiniSil(const std::optional<TSonucBilgisi> &bilgi)
{
    return std::get<std::int32_t>(sonuc(cagir("SepetHepsiniSil", {nesne(bilgi)})));
}

int TServerMethods1Client::SepetSatirSil(const std::optional<TSonucBilgisi> &bilgi, int satirno,
                                         const QString &aciklamam)
{
    return std::get<std::int32_t>(sonuc(cagir("SepetSatirSil", {nesne(bilgi), satirno, aciklamam})));
}

int TServerMethods1Client::SepetSayisi(const std::optional<TSonucBilgisi> &bil)
{
    return std::get<std::int32_t>(sonuc(cagir("SepetSayisi", {nesne(bil)})));
}

void TServerMethods1Client::SepetSecimGuncelle(int sirano, int secim)
{
    // Any returned values are discarded; only a thrown ConnectionError tells the caller that the
    // call failed.
    cagir("SepetSecimGuncelle", {sirano, secim});
}

wire::Table TServerMethods1Client::SepetVer2(int carino)
{
    return tablo(cagir("SepetVer2", {carino}));
}

wire::Table TServerMethods1Client::SiparisAyrintisi2(int carino, int idnosu)
{
    return tablo(cagir("SiparisAyrintisi2", {carino, idnosu}));
}

std::optional<TSiparisDipAyrinti> TServerMethods1Client::SiparisAytintisiDip(int carino, int siranosu)
{
    return wire::objectFrom<TSiparisDipAyrinti>(sonuc(cagir("SiparisAytintisiDip", {carino, siranosu})));
}

bool TServerMethods1Client::SiparisKaydet(const std::optional<TSonucBilgisi> &BB, int _carino, int _teslim, int _kargo,
                                          const QString &_aciklama, int _verenid, int _kargoyeni)
{
    // Unlike the counting stubs, this one expects a boolean result, and std::get enforces that
    // type.
    return std::get<bool>(
        sonuc(cagir("SiparisKaydet", {nesne(BB), _carino, _teslim, _kargo, _aciklama, _verenid, _kargoyeni})));
}

wire::Table TServerMethods1Client::StokAraGetirOrvelOto(const QString &kod, const std::optional<TSonucBilgisi> &bilgi)
{
    return tablo(cagir("StokAraGetirOrvelOto", {kod, nesne(bilgi)}));
}

wire::Table TServerMethods1Client::StokHareketVer(int carino, int stokno)
{
    return tablo(cagir("StokHareketVer", {carino, stokno}));
}

wire::Table TServerMethods1Client::Tahsilat(int idnosu)
{
    return tablo(cagir("Tahsilat", {idnosu}));
}

wire::Table TServerMethods1Client::TeslimVer()
{
    return tablo(cagir("TeslimVer", {}));
}

wire::Table TServerMethods1Client::TumSiparislerVer(int carino, int stokno)
{
    return tablo(cagir("TumSiparislerVer", {carino, stokno}));
}

std::optional<TTusSonuclari> TServerMethods1Client::TusSonuclariVer(const std::optional<TSonucBilgisi> &bil)
{
    return wire::objectFrom<TTusSonuclari>(sonuc(cagir("TusSonuclariVer", {nesne(bil)})));
}

wire::Table TServerMethods1Client::YenilerVer2(int carino)
{
    return tablo(cagir("YenilerVer2", {carino}));
}
}  // namespace orvel
