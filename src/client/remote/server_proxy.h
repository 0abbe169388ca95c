/*
 * Declares the client-side stub that turns each server operation into a typed C++ call over a
 * borrowed Connection. The private helpers divide the work of a call among them. Arguments become
 * wire::Value entries: session records go through nesne and dates through tarih. cagir sends those
 * values under the remote method's name and returns the reply's values. One of sonuc, tablo or
 * akis then takes that reply apart into a single value, a table or a byte stream. The proxy holds
 * no state besides the connection reference.
 */
#pragma once
// The proxy of the remote class TServerMethods1: one typed operation per method
// of the catalogue (wire/method_catalogue.h), named as the remote method, parameters in
// wire order. Object parameters are passed as values (std::nullopt travels as
// null); object results come back as owned values or std::nullopt; readers and
// data packets as tables ready for the dataset; streams with their announced size.
// Every error raised here is a std::exception whose text is the server's message
// or says what was wrong with the answer.
//
// Calls go through the frames of call_frames.h.
#include "client/remote/connection.h"
#include "wire/customer_objects.h"
#include "wire/session_objects.h"
#include "wire/table.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace orvel {

class TServerMethods1Client {
public:
    // Refuses a closed connection with BaglantiYokMetni.
    explicit TServerMethods1Client(Connection &baglanti);
    TServerMethods1Client(Connection &baglanti, bool instanceOwner);

    std::optional<TAcilisEkranlariki> AcilisEkranlarVer2();
    int AcilisReklamAdet();
    std::optional<TAcilisEkran> AcilisREklamVer(int sira);
    // BakiyeDegistir, BakiyeDuzenle and BakiyeFiyatDegistir share the same seven leading
    // parameters in the same order; the last one adds a price and a discount after barkod.
    int BakiyeDegistir(const std::optional<TSonucBilgisi> &k, int stokno, int sepetsirano, int siparissirano,
                       double Adet, double Bakiye, const QString &barkod);
    int BakiyeDuzenle(const std::optional<TSonucBilgisi> &k, int stokno, int sepetsirano, int siparissirano,
                      double Adet, double Bakiye, const QString &barkod);
    int BakiyeFiyatDegistir(const std::optional<TSonucBilgisi> &k, int stokno, int sepetsirano, int siparissirano,
                            double Adet, double Bakiye, const QString &barkod, double fiyat, double ind);
    wire::Table BakiyelerVer2(int carino);
    wire::Table BalonGetir(const std::optional<TSonucBilgisi> &bil);
    // The three banner readers return the picture's bytes and write the stream's announced length
    // into size.
    QByteArray BannerResimVer(qint64 &size);
    QByteArray BannerResimVer2(qint64 &size);
    QByteArray BannerResimVer3(qint64 &size);
    std::optional<TSonucBilgisi> BuyukGetir(const QString &idsi);
    // The customer dialog passes aranan through AramaMetni first, so a dotless ı arrives as i and
    // surrounding spaces are gone.
    wire::Table CariAra(const std::optional<TSonucBilgisi> &bil, const QString &aranan);
    wire::Table CariEkstreVer(int carino);
    // n is a board code of the customer dialog: 1 for the basket button, 2 to 7 for the
    // order-state buttons from left to right.
    wire::Table CariSepetVer(const std::optional<TSonucBilgisi> &bil, int n);
    QString CariVadeGunGecmismiBul(int carino);
    wire::Table FaturaAltGetir(int idnosu);
    wire::Table FaturaGetir(int carino, int idnosu);
    wire::Table KampanyaliVer2(int cario, int satici);
    wire::Table KargolarVer(int gn);
    wire::Table KargoVer();
    QString KayanYaziGetir();
    int MailGonserCari(const QString &idsi, const QString &baslik, const QString &firmaadi, const QString &adres1,
                       const QString &adres2, const QString &ilce, const QString &sehir, const QString &telefon,
                       const QString &fax, const QString &vd, const QString &vn, const QString &yetkili,
                       const QString &kullaniciadi, const QString &sifre, const QString &mail,
                       const QString &kargoambar);
    int MailGonserCariNormal(const QString &idsi, const QString &baslik, const QString &firmaadi, const QString &adres1,
                             const QString &adres2, const QString &ilce, const QString &sehir, const QString &telefon,
                             const QString &fax, const QString &vd, const QString &vn, const QString &yetkili,
                             const QString &kullaniciadi, const QString &sifre, const QString &mail,
                             const QString &kargoambar, const QString &konu);
    std::optional<TMobilCariBilgisi> MobilCariBilgisiGetir(int sirano, const QString &_idsi);
    wire::Table OncekiSiparisler(int carino);
    wire::Table RaporAlinanSiparisler(const std::optional<TSonucBilgisi> &bilgi, const QDateTime &tarih1,
                                      const QDateTime &tarih2);
    wire::Table RaporEnCokSatilanStoklar(const std::optional<TSonucBilgisi> &bilgi, const QDateTime &tarih1,
                                         const QDateTime &tarih2);
    // The customer dialog sends raporno for both raporno and bolum, and it gives the dates as the
    // start of the chosen days.
    QByteArray RaporGetir(int raporno, int bolum, int idno, int carino, const QString &saticiadi,
                          const QDateTime &tarih1, const QDateTime &tarih2, qint64 &size);
    QByteArray ResimVer5(int stokno, qint64 &boy);
    QByteArray SAnalPosPdfVer(int sirano, qint64 &boy);
    int SanalposSiranoVer(int idnosu);
    int SepetEkle2(const std::optional<TSonucBilgisi> &bilgim, int carino, int stokno, const QString &barkod,
                   const QString &stokadi, double miktar, double kdv, double fiyat, double ind1, int verenid, int k,
                   double ind2, double ind3, double ind4);
    int SepetGuncelle2(const std::optional<TSonucBilgisi> &bilgim, int carino, int stokno, const QString &barkod,
                       const QString &stokadi, double miktar, double kdv, double fiyat, double ind1, int verenid,
                       int _sepetsirano, double ind2, double ind3, double ind4);
    int SepetHepsiniSil(const std::optional<TSonucBilgisi> &bilgi);
    int SepetSatirSil(const std::optional<TSonucBilgisi> &bilgi, int satirno, const QString &aciklamam);
    // The customer dialog shows a count below 1 as an empty label rather than a number.
    int SepetSayisi(const std::optional<TSonucBilgisi> &bil);
    void SepetSecimGuncelle(int sirano, int secim);
    wire::Table SepetVer2(int carino);
    wire::Table SiparisAyrintisi2(int carino, int idnosu);
    std::optional<TSiparisDipAyrinti> SiparisAytintisiDip(int carino, int siranosu);
    bool SiparisKaydet(const std::optional<TSonucBilgisi> &BB, int _carino, int _teslim, int _kargo,
                       const QString &_aciklama, int _verenid, int _kargoyeni);
    wire::Table StokAraGetirOrvelOto(const QString &kod, const std::optional<TSonucBilgisi> &bilgi);
    wire::Table StokHareketVer(int carino, int stokno);
    wire::Table Tahsilat(int idnosu);
    wire::Table TeslimVer();
    wire::Table TumSiparislerVer(int carino, int stokno);
    // The customer dialog shows a std::nullopt answer as a default-constructed TTusSonuclari.
    std::optional<TTusSonuclari> TusSonuclariVer(const std::optional<TSonucBilgisi> &bil);
    wire::Table YenilerVer2(int carino);

private:
    // This is the only member that reaches baglanti_; girdiler is taken by value so callers can
    // move their argument list in.
    std::vector<wire::Value> cagir(const char *metod, std::vector<wire::Value> girdiler);
    static wire::Value nesne(const std::optional<TSonucBilgisi> &kayit);
    static wire::Value tarih(const QDateTime &zaman);
    // The three reply readers take the values by rvalue and consume them; akis also writes the
    // stream length into boy.
    static wire::Value sonuc(std::vector<wire::Value> &&degerler);
    static wire::Table tablo(std::vector<wire::Value> &&degerler);
    static QByteArray akis(std::vector<wire::Value> &&degerler, qint64 &boy);

    // This is a reference, not an owned object: the Connection must outlive the proxy, and the
    // proxy cannot be reassigned to another connection.
    Connection &baglanti_;
};

}  // namespace orvel
