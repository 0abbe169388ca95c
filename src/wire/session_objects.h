#pragma once
// Transfer objects whose wire type is "baglantiu.<Class>": the session record and two order-related
// answers. Plain values: copies are independent. Each class declares its fields
// once, in wire order, in its list macro (see ORVEL_ALANLAR in object_form.h).
#include "wire/object_form.h"

#include <QString>
#include <cstdint>

namespace orvel {

// The session record: who is logged in, for which customer account, from which
// workstation.
#define ORVEL_TSONUCBILGISI_ALANLARI(X) \
    X(QString, BILGISAYARID, {})        \
    X(QString, SaticiMail, {})          \
    X(std::int32_t, Sirano, 0)          \
    X(QString, CariAdi, {})             \
    X(QString, SIFRE, {})               \
    X(std::int32_t, SaticiNo, 0)        \
    X(std::int32_t, CARINO, 0)          \
    X(std::int32_t, AKTIF, 0)           \
    X(QString, Kullanicimail, {})       \
    X(QString, ADI, {})                 \
    X(QString, SaticiTelefon, {})       \
    X(QString, carikod, {})             \
    X(bool, Varmi, false)               \
    X(QString, SaticiAdi, {})           \
    X(QString, BilgiSayarAdi, {})       \
    X(QString, Disip, {})               \
    X(QString, Icip, {})                \
    X(QString, BilgisayarKullanici, {}) \
    X(std::int32_t, MusteriTipi, 1)     \
    X(std::int32_t, Version, 1)

class TSonucBilgisi {
public:
    static constexpr const char *tipAdi = "baglantiu.TSonucBilgisi";
    ORVEL_ALANLAR(ORVEL_TSONUCBILGISI_ALANLARI)

    void Kopyala(const TSonucBilgisi &kaynak);
    bool operator==(const TSonucBilgisi &) const = default;
};

// Footer details of an order.
#define ORVEL_TSIPARISDIPAYRINTI_ALANLARI(X) \
    X(QString, SizinMesaj, {})               \
    X(QString, Durumu, {})                   \
    X(QString, Veren, {})                    \
    X(QString, Kargo, {})                    \
    X(QString, BizimMesaj, {})               \
    X(QString, TeslimCinsi, {})              \
    X(QString, KargoCinsi, {})               \
    X(QString, SaticiNotu, {})

class TSiparisDipAyrinti {
public:
    static constexpr const char *tipAdi = "baglantiu.TSiparisDipAyrinti";
    ORVEL_ALANLAR(ORVEL_TSIPARISDIPAYRINTI_ALANLARI)

    void Kopyala(const TSiparisDipAyrinti &kaynak);
    bool operator==(const TSiparisDipAyrinti &) const = default;
};

// Order-status counters of the representative's status board.
#define ORVEL_TTUSSONUCLARI_ALANLARI(X)   \
    X(std::int32_t, Alindi, 0)            \
    X(std::int32_t, Onaylandi, 0)         \
    X(std::int32_t, ParcaliHazirlandi, 0) \
    X(std::int32_t, SevkEdildi, 0)        \
    X(std::int32_t, Hazirlandi, 0)        \
    X(std::int32_t, Goruldu, 0)

class TTusSonuclari {
public:
    static constexpr const char *tipAdi = "baglantiu.TTusSonuclari";
    ORVEL_ALANLAR(ORVEL_TTUSSONUCLARI_ALANLARI)

    void Kopyala(const TTusSonuclari &kaynak);
    bool operator==(const TTusSonuclari &) const = default;
};

}  // namespace orvel
