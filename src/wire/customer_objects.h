#pragma once
// Transfer objects whose wire type is "mobilstokunit.<Class>": customer account details and the
// opening-screen / announcement entries. Each class declares its fields once, in
// wire order, in its list macro (see ORVEL_ALANLAR in object_form.h).
#include "wire/object_form.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace orvel {

// Customer account details for the request and mail forms.
#define ORVEL_TMOBILCARIBILGISI_ALANLARI(X) \
    X(QString, BILGISAYARID, {})            \
    X(QString, SEHIR, {})                   \
    X(QString, FAX1, {})                    \
    X(QString, SATICIMAIL, {})              \
    X(QString, SATICIADI, {})               \
    X(QString, CARIADI, {})                 \
    X(QString, EMAIL, {})                   \
    X(QString, VERGIDAIRESI, {})            \
    X(QString, YETKILI, {})                 \
    X(QString, AltGrup, {})                 \
    X(QString, TEL2, {})                    \
    X(QString, SIFRE, {})                   \
    X(QString, GSM, {})                     \
    X(QString, TEL1, {})                    \
    X(QString, ADRES2, {})                  \
    X(double, TLBORC, 0)                    \
    X(double, TLALACAK, 0)                  \
    X(QString, ADRES1, {})                  \
    X(QString, ULKE, {})                    \
    X(QString, AnaGrup, {})                 \
    X(std::int32_t, CARINO, 0)              \
    X(double, TLBAKIYE, 0)                  \
    X(QString, VERGINO, {})                 \
    X(QString, MAIL, {})                    \
    X(QString, OzelKod, {})                 \
    X(QString, KULLANICIADI, {})            \
    X(QString, SATICITELEFON, {})           \
    X(QString, CARIKOD, {})                 \
    X(QString, FAX2, {})                    \
    X(QString, ILCE, {})

class TMobilCariBilgisi {
public:
    static constexpr const char *tipAdi = "mobilstokunit.TMobilCariBilgisi";
    ORVEL_ALANLAR(ORVEL_TMOBILCARIBILGISI_ALANLARI)

    void Kopyala(const TMobilCariBilgisi &kaynak);
    bool operator==(const TMobilCariBilgisi &) const = default;
};

// One opening-screen or announcement entry. FResim holds the picture's bytes as
// hexadecimal text, two digits per byte.
#define ORVEL_TACILISEKRAN_ALANLARI(X) \
    X(std::int32_t, SiraNo, 0)         \
    X(QString, Resim, {})              \
    X(QString, Baslik, {})             \
    X(QString, Arama, {})

class TAcilisEkran {
public:
    static constexpr const char *tipAdi = "mobilstokunit.TAcilisEkran";
    ORVEL_ALANLAR(ORVEL_TACILISEKRAN_ALANLARI)

    void Kopyala(const TAcilisEkran &kaynak);
    bool operator==(const TAcilisEkran &) const = default;
};

// The announcement list.
#define ORVEL_TACILISEKRANLARIKI_ALANLARI(X) X(std::vector<TAcilisEkran>, Ekranlar, {})

class TAcilisEkranlariki {
public:
    static constexpr const char *tipAdi = "mobilstokunit.TAcilisEkranlariki";
    ORVEL_ALANLAR(ORVEL_TACILISEKRANLARIKI_ALANLARI)

    void Kopyala(const TAcilisEkranlariki &kaynak);
    bool operator==(const TAcilisEkranlariki &) const = default;
};

}  // namespace orvel
