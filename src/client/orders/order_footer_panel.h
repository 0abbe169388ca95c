#pragma once
// The panel under an order's lines (the order detail and the balances window):
// the group "Sipariş Bilgileri" with the order's status, delivery and cargo
// kinds, cargo firm and giver; the memos "Mesajınız:" and "Siparişi Alanın
// Notu:"; and the totals group "Tutar" of every listed line.
#include "wire/session_objects.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QPlainTextEdit;

namespace orvel {

class Dataset;

// The text of "Siparişi Alanın Notu:": the receiving side's note and, when
// `saticiNotuyla` and the seller's note is not blank, a 22-dash line,
// "Satıcı Notu:" and the seller's note as it stands.
QString AlaninNotuMetni(const TSiparisDipAyrinti &dip, bool saticiNotuyla);

class OrderFooterPanel : public QWidget {
    Q_OBJECT
public:
    explicit OrderFooterPanel(QWidget *parent = nullptr);

    // Writes the footer block from `dip`; the seller's note is added where the
    // window shows it.
    void DipBilgiYaz(const TSiparisDipAyrinti &dip, bool saticiNotuyla);
    // Totals of every line of `satirlar`, VAT derived at the fixed rate.
    void SepetHesapla(Dataset &satirlar);

    QGroupBox *orderInfoGroup = nullptr;  // "Sipariş Bilgileri"
    QLabel *_sipdurun = nullptr;
    QLabel *_teslimcinsi = nullptr;
    QLabel *_kargocinsi = nullptr;
    QLabel *_kargo = nullptr;
    QLabel *_veren = nullptr;
    QPlainTextEdit *_sizin = nullptr;  // "Mesajınız:"
    QPlainTextEdit *_bizim = nullptr;  // "Siparişi Alanın Notu:"
    QGroupBox *totalsGroup = nullptr;  // "Tutar"
    QLabel *aratoplaml = nullptr;      // Toplam
    QLabel *indiriml = nullptr;        // İndirim Toplam
    QLabel *nettutarl = nullptr;       // Ara Toplam
    QLabel *vergil = nullptr;          // Vergi
    QLabel *geneltoplaml = nullptr;    // Genel Toplam
};

}  // namespace orvel
