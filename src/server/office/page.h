#pragma once
// What every back-office page shares: the signed-in staff member, the decoded
// request, rendering through the templates, the audit log and page errors.
#include <QByteArray>
#include <QString>
#include <map>
#include <mstch/mstch.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/front/event_front.h"
#include "server/store/db.h"

namespace orvel::server::office {

struct Personel {
    int sirano = 0;
    QString adi;
    int tip = 0;
    int saticino = 0;
    bool yonetici = false;
    // Kind 1 sees only the customers and orders of his own salesperson.
    bool kisitli() const { return tip == 1; }
    // The salesperson whose customers he sees: 0 all, -1 none (kind 1 without one).
    int saticiKapsami() const { return !kisitli() ? 0 : saticino > 0 ? saticino : -1; }
};

struct Yukleme {
    QString dosyaAdi;
    QByteArray veri;
};

struct Istek {
    const HttpRequest &http;
    Db &db;
    Personel kim;
    std::string belirtec;                // the session's form token
    std::map<QString, QString> alanlar;  // query and form fields
    std::map<QString, Yukleme> dosyalar;
    QString ileti;                // shown once on the next page
    std::string donus = "/ozet";  // where a POST returns, also after an error

    QString alan(const char *ad) const;
    int sayi(const char *ad, int varsayilan = 0) const;
};

// A page refused the request: shown as the next page's message (status 200) or,
// with a status, as an error page.
struct SayfaHatasi : std::runtime_error {
    explicit SayfaHatasi(const QString &metin, int durum = 0) : std::runtime_error(metin.toStdString()), status(durum)
    {}
    int status;
};

inline std::string s(const QString &q)
{
    return q.toStdString();
}
std::string para(double tutar);             // "1.234,50"
std::string tarihYazi(const QString &iso);  // "2026-12-13 10:20:00.000" -> "13.12.2026 10:20"

// Renders a page template inside the layout (menu, user, token, message).
void sayfaGoster(Istek &r, HttpResponse &res, const std::string &sablon, const std::string &baslik, mstch::map veri);
void yonlendir(HttpResponse &res, const std::string &yer);
void yoneticiGerekli(const Istek &r);
// One row of the audit log, inside the change's own transaction.
void kayitYaz(Db &db, const Personel &kim, const QString &islem, const QString &ayrinti);
// One page of a list of `toplam` rows, `boyut` a page.
struct Sayfalama {
    int sayfa = 1, son = 1, toplam = 0, boyut = 50;
    int atla() const { return (sayfa - 1) * boyut; }  // the rows before the page
    // The links to the pages beside it and to the CSV file; `sorgu` is the query
    // without the page number.
    mstch::map baglantilar(const std::string &sorgu) const;
};
// The page the request's `sayfa` asks for, kept within 1 .. the last whatever it
// says: past the last (even past 64 bits) is the last, anything else not a
// positive number the first.
Sayfalama sayfala(const Istek &r, int toplam, int boyut);

const std::map<std::string, std::string> &sablonlar();  // the compiled-in templates

// Lists: filters from the query, and "CSV indir" with the columns on screen.
// A day of a date filter ("yyyy-MM-dd"); empty when not given or not a date.
QString tarihAlani(const Istek &r, const char *ad);
// A LIKE pattern for a search box (case-folded, for LOWER(column)); empty when empty.
QString aramaKalibi(const QString &metin);
// The query of the list's filters as the request gave them, for the paging and CSV links.
std::string suzgecSorgusu(const Istek &r, std::initializer_list<const char *> alanlar);
// A select's options, `secili` marked: pairs of value and caption.
mstch::array secenekler(std::initializer_list<std::pair<const char *, const char *>> degerler, const QString &secili);
// The list is asked for as a file (`bicim=csv`): sayfala() then gives every row.
bool csvIstendi(const Istek &r);
struct Sutun {
    const char *anahtar, *baslik;  // the row's value and the column's title on screen
};
// The rows as a download: UTF-8 with a BOM, ';', text formula-safe as in the ERP export.
void csvGonder(HttpResponse &res, const std::string &dosyaAdi, const std::vector<Sutun> &sutunlar,
               const mstch::array &satirlar);

// The pages; each GET renders, each POST changes and redirects.
void ozetSayfasi(Istek &r, HttpResponse &res);
void siparislerSayfasi(Istek &r, HttpResponse &res);
void siparisSayfasi(Istek &r, HttpResponse &res);
void siparisKaydet(Istek &r, HttpResponse &res);
void isteklerSayfasi(Istek &r, HttpResponse &res);
void istekSayfasi(Istek &r, HttpResponse &res);
void istekOnayla(Istek &r, HttpResponse &res);
void istekReddet(Istek &r, HttpResponse &res);
void isteklerReddet(Istek &r, HttpResponse &res);
void kullanicilarSayfasi(Istek &r, HttpResponse &res);
void kullaniciEklePost(Istek &r, HttpResponse &res);
void kullaniciDegistir(Istek &r, HttpResponse &res);
void duyurularSayfasi(Istek &r, HttpResponse &res);
void duyuruEkle(Istek &r, HttpResponse &res);
void duyuruSil(Istek &r, HttpResponse &res);
void duyuruSayfasi(Istek &r, HttpResponse &res);
void duyuruDegistir(Istek &r, HttpResponse &res);
void kayanYaziKaydet(Istek &r, HttpResponse &res);
void bannerKaydet(Istek &r, HttpResponse &res);
void resimVer(Istek &r, HttpResponse &res);
void bannerVer(Istek &r, HttpResponse &res);
void postaSayfasi(Istek &r, HttpResponse &res);
void postaTekrar(Istek &r, HttpResponse &res);
void kayitSayfasi(Istek &r, HttpResponse &res);
void siparislerOnayla(Istek &r, HttpResponse &res);
void ayarlarSayfasi(Istek &r, HttpResponse &res);
void ayarlarKaydet(Istek &r, HttpResponse &res);
void aktarimSayfasi(Istek &r, HttpResponse &res);
void aktarimTekrar(Istek &r, HttpResponse &res);

// The exchange folder as Ayarlar and Aktarım show it: its path, when it was
// last read, whether that is over five minutes ago, its failed files.
mstch::map aktarimDurumu(Db &db);
int bugunHataliAktarim(Db &db);  // files that failed today
void carilerSayfasi(Istek &r, HttpResponse &res);
void cariSayfasi(Istek &r, HttpResponse &res);
void cariKaydet(Istek &r, HttpResponse &res);

}  // namespace orvel::server::office
