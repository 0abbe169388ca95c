#pragma once
// Account movements: which document a movement kind opens, and the side
// letter of a running balance.
#include <QString>
#include <QStringView>

namespace orvel::rules {

enum EvrakTuru : int {
    EvrakYok = 0,        // no document behind the movement
    TahsilatEvraki = 1,  // payment or collection ("Tediye", "Tahsilat")
    FaturaEvraki = 2,    // invoice: any kind name containing "Fatura"
};

// The exact names "Tediye" and "Tahsilat" open the collection; otherwise a name
// that contains "Fatura" (letter case as written) opens the invoice.
EvrakTuru EvrakTuruBul(QStringView turAdi);

// "B" for a balance on the debit side (above 0), "A" on the credit side (below
// 0), a single blank for exactly 0.
QString BakiyeYonu(double bakiye);

}  // namespace orvel::rules
