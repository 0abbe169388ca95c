#pragma once
// Basket lines and order lines as the client's grids read them, with every
// computed amount. One builder per kind of line, used by all its readers.
#include <QSqlQuery>
#include <array>
#include <map>

#include "rules/line_amounts.h"
#include "server/methods/server_rules.h"

namespace orvel::server {

wire::Table sepetTablosu(Db &db, int carino);

// The discount text of a line: "Net" for a campaign price, else the rate chain.
QString indirimYazisi(bool kampanya, const std::array<double, 4> &oranlar);

// Order lines: the query must be SIPARIS_SATIR_KOLONLARI followed by a WHERE; the
// order-line columns in lines.cpp read its values by select position.
#define SIPARIS_SATIR_KOLONLARI                                                                                       \
    "SELECT l.verilistarihi, l.sepetsirano, o.idno, o.carino, o.tarih, l.stokno, l.barkod, s.finishkod, s.oemno, "    \
    "l.stokadi, l.miktar, l.birimfiyat, l.ilkfiyat, l.kdv, l.ind1, l.ind2, l.ind3, l.ind4, o.saat, o.teslimid, "      \
    "o.kargoturid, l.aciklama, l.verenid, u.adi, ca.carikod, ca.cariadi, s.oem1, s.oem2, s.oem3, s.oem4, "            \
    "s.ureticikodu, s.digeradi, s.dpkod, s.pkod, s.marka, s.model, s.anagrup, s.ozelkod, t.adi, kt.adi, "             \
    "l.teslimedilen, l.iptal, l.stokhar_no, s.miktar, s.kritik, s.yolda, s.tedarik, s.ozelsiparis, s.telefon, "       \
    "COALESCE((SELECT SUM(x.miktar - x.teslimedilen - x.iptal) FROM siparis_satir x WHERE x.stokno = l.stokno), 0), " \
    "l.k "                                                                                                            \
    "FROM siparis_satir l JOIN siparis o ON o.idno = l.idno JOIN stok s ON s.stokno = l.stokno "                      \
    "JOIN cari ca ON ca.carino = o.carino JOIN kullanici u ON u.sirano = l.verenid "                                  \
    "JOIN teslim_cinsi t ON t.id = o.teslimid JOIN kargo_turu kt ON kt.id = o.kargoturid "
wire::Table siparisSatirTablosu(QSqlQuery &q);

// Amount totals of orders, by order number: each line's amounts rounded as the
// client rounds them (SatirHesapla), then added up. Every page and answer that
// shows an order's total takes it from here.
struct SiparisToplam {
    double tutar = 0, net = 0, vergi = 0;
};
void toplamaEkle(SiparisToplam &t, const rules::SatirTutari &h);

// The order lines that totals are made of; a JOIN or WHERE over `l` (the line)
// and `o` (its order) follows.
#define SIPARIS_TOPLAM_SATIRLARI                                                    \
    "SELECT l.idno, l.miktar, l.birimfiyat, l.kdv, l.ind1, l.ind2, l.ind3, l.ind4 " \
    "FROM siparis_satir l JOIN siparis o ON o.idno = l.idno "
// The totals of the orders whose lines `q` (a SIPARIS_TOPLAM_SATIRLARI query) gives.
std::map<qint64, SiparisToplam> siparisToplamlari(QSqlQuery &q);

// The totals of one invoice (account movement `idno`) from its lines: what
// the client shows under the invoice and what its movement's amount must be.
struct FaturaAlti {
    double toplam = 0, indirim = 0, masraf = 0, matrah = 0, kdvTutar = 0;
    double kdvDahil() const;
};
FaturaAlti faturaAlti(Db &db, qint64 idno);

}  // namespace orvel::server
