#pragma once
// The proxy of the remote class TServerMethods1: one typed operation per method
// of the catalogue (wire/katalog.h), named as the remote method, parameters in
// wire order. Object parameters are passed as values (std::nullopt travels as
// null); object results come back as owned values or std::nullopt; readers and
// data packets as tables ready for the dataset; streams with their announced size.
// Every error raised here is a std::exception whose text is the server's message
// or says what was wrong with the answer.
//
// The call frames used by every page:
//   worker part of a background task (the session record copied on the UI thread
//   before the task starts, captured by value):
//       TSonucBilgisi kopya = sbilgi;
//       bool hata = IsciCagrisi(bagc, [&, kopya](TServerMethods1Client &p) {
//           tablo = p.SepetVer2(kopya.CARINO());
//       });
//   UI thread (the user's own actions):
//       ArayuzCagrisi(bagc, [&](TServerMethods1Client &p) { p.SepetSecimGuncelle(no, 1); });
#include "client/remote/connection.h"
#include "wire/session_objects.h"
#include "wire/customer_objects.h"
#include "wire/table.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace orvel {

class TServerMethods1Client {
public:
    // Refuses a closed connection with BaglantiYokMetni.
    explicit TServerMethods1Client(Baglanti &baglanti);
    TServerMethods1Client(Baglanti &baglanti, bool instanceOwner);

    std::optional<TAcilisEkranlariki> AcilisEkranlarVer2();
    int AcilisReklamAdet();
    std::optional<TAcilisEkran> AcilisREklamVer(int sira);
    int BakiyeDegistir(const std::optional<TSonucBilgisi> &k, int stokno, int sepetsirano, int siparissirano, double Adet, double Bakiye, const QString &barkod);
    int BakiyeDuzenle(const std::optional<TSonucBilgisi> &k, int stokno, int sepetsirano, int siparissirano, double Adet, double Bakiye, const QString &barkod);
    int BakiyeFiyatDegistir(const std::optional<TSonucBilgisi> &k, int stokno, int sepetsirano, int siparissirano, double Adet, double Bakiye, const QString &barkod, double fiyat, double ind);
    wire::Table BakiyelerVer2(int carino);
    wire::Table BalonGetir(const std::optional<TSonucBilgisi> &bil);
    QByteArray BannerResimVer(qint64 &size);
    QByteArray BannerResimVer2(qint64 &size);
    QByteArray BannerResimVer3(qint64 &size);
    std::optional<TSonucBilgisi> BuyukGetir(const QString &idsi);
    wire::Table CariAra(const std::optional<TSonucBilgisi> &bil, const QString &aranan);
    wire::Table CariEkstreVer(int carino);
    wire::Table CariSepetVer(const std::optional<TSonucBilgisi> &bil, int n);
    QString CariVadeGunGecmismiBul(int carino);
    wire::Table FaturaAltGetir(int idnosu);
    wire::Table FaturaGetir(int carino, int idnosu);
    wire::Table KampanyaliVer2(int cario, int satici);
    wire::Table KargolarVer(int gn);
    wire::Table KargoVer();
    QString KayanYaziGetir();
    int MailGonserCari(const QString &idsi, const QString &baslik, const QString &firmaadi, const QString &adres1, const QString &adres2, const QString &ilce, const QString &sehir, const QString &telefon, const QString &fax, const QString &vd, const QString &vn, const QString &yetkili, const QString &kullaniciadi, const QString &sifre, const QString &mail, const QString &kargoambar);
    int MailGonserCariNormal(const QString &idsi, const QString &baslik, const QString &firmaadi, const QString &adres1, const QString &adres2, const QString &ilce, const QString &sehir, const QString &telefon, const QString &fax, const QString &vd, const QString &vn, const QString &yetkili, const QString &kullaniciadi, const QString &sifre, const QString &mail, const QString &kargoambar, const QString &konu);
    std::optional<TMobilCariBilgisi> MobilCariBilgisiGetir(int sirano, const QString &_idsi);
    wire::Table OncekiSiparisler(int carino);
    wire::Table RaporAlinanSiparisler(const std::optional<TSonucBilgisi> &bilgi, const QDateTime &tarih1, const QDateTime &tarih2);
    wire::Table RaporEnCokSatilanStoklar(const std::optional<TSonucBilgisi> &bilgi, const QDateTime &tarih1, const QDateTime &tarih2);
    QByteArray RaporGetir(int raporno, int bolum, int idno, int carino, const QString &saticiadi, const QDateTime &tarih1, const QDateTime &tarih2, qint64 &size);
    QByteArray ResimVer5(int stokno, qint64 &boy);
    QByteArray SAnalPosPdfVer(int sirano, qint64 &boy);
    int SanalposSiranoVer(int idnosu);
    int SepetEkle2(const std::optional<TSonucBilgisi> &bilgim, int carino, int stokno, const QString &barkod, const QString &stokadi, double miktar, double kdv, double fiyat, double ind1, int verenid, int k, double ind2, double ind3, double ind4);
    int SepetGuncelle2(const std::optional<TSonucBilgisi> &bilgim, int carino, int stokno, const QString &barkod, const QString &stokadi, double miktar, double kdv, double fiyat, double ind1, int verenid, int _sepetsirano, double ind2, double ind3, double ind4);
    int SepetHepsiniSil(const std::optional<TSonucBilgisi> &bilgi);
    int SepetSatirSil(const std::optional<TSonucBilgisi> &bilgi, int satirno, const QString &aciklamam);
    int SepetSayisi(const std::optional<TSonucBilgisi> &bil);
    void SepetSecimGuncelle(int sirano, int secim);
    wire::Table SepetVer2(int carino);
    wire::Table SiparisAyrintisi2(int carino, int idnosu);
    std::optional<TSiparisDipAyrinti> SiparisAytintisiDip(int carino, int siranosu);
    bool SiparisKaydet(const std::optional<TSonucBilgisi> &BB, int _carino, int _teslim, int _kargo, const QString &_aciklama, int _verenid, int _kargoyeni);
    wire::Table StokAraGetirOrvelOto(const QString &kod, const std::optional<TSonucBilgisi> &bilgi);
    wire::Table StokHareketVer(int carino, int stokno);
    wire::Table Tahsilat(int idnosu);
    wire::Table TeslimVer();
    wire::Table TumSiparislerVer(int carino, int stokno);
    std::optional<TTusSonuclari> TusSonuclariVer(const std::optional<TSonucBilgisi> &bil);
    wire::Table YenilerVer2(int carino);

private:
    std::vector<wire::Value> cagir(const char *metod, std::vector<wire::Value> girdiler);
    static wire::Value nesne(const std::optional<TSonucBilgisi> &kayit);
    static wire::Value tarih(const QDateTime &zaman);
    static wire::Value sonuc(std::vector<wire::Value> &&degerler);
    static wire::Table tablo(std::vector<wire::Value> &&degerler);
    static QByteArray akis(std::vector<wire::Value> &&degerler, qint64 &boy);

    Baglanti &baglanti_;
};

// Frame of a background load: a clone of `bagc` opened with BaglantiAc(…, 0),
// a proxy on it for `is`, then the clone is closed. Returns true when the
// connection could not be opened (the task's failure flag); an error of the
// call itself propagates.
template <class Is>
bool IsciCagrisi(const Baglanti &bagc, Is &&is)
{
    Baglanti klon = bagc.Clone();
    if (!BaglantiAc(klon, 0))
        return true;
    TServerMethods1Client proxy(klon);
    is(proxy);
    return false;
}

// Frame of a call on the UI thread: `bagc` opened with BaglantiAc(…, 1) (the
// user has seen the messages when it fails), a proxy for `is`, and `bagc` closed
// again, also when the call raises. Returns whether the call was made.
template <class Is>
bool ArayuzCagrisi(Baglanti &bagc, Is &&is)
{
    if (!BaglantiAc(bagc, 1))
        return false;
    struct Kapat {
        Baglanti &b;
        ~Kapat() { b.Close(); }
    } kapat{bagc};
    TServerMethods1Client proxy(bagc);
    is(proxy);
    return true;
}

}  // namespace orvel
