#pragma once
// Transfer objects of unit "mobilstokunit": customer account details and the
// opening-screen / announcement entries.
#include "wire/objectform.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace orvel {

// Customer account details for the request and mail forms.
class TMobilCariBilgisi {
public:
    static constexpr const char *tipAdi = "mobilstokunit.TMobilCariBilgisi";

    ORVEL_OZELLIK(QString, BILGISAYARID)
    ORVEL_OZELLIK(QString, SEHIR)
    ORVEL_OZELLIK(QString, FAX1)
    ORVEL_OZELLIK(QString, SATICIMAIL)
    ORVEL_OZELLIK(QString, SATICIADI)
    ORVEL_OZELLIK(QString, CARIADI)
    ORVEL_OZELLIK(QString, EMAIL)
    ORVEL_OZELLIK(QString, VERGIDAIRESI)
    ORVEL_OZELLIK(QString, YETKILI)
    ORVEL_OZELLIK(QString, AltGrup)
    ORVEL_OZELLIK(QString, TEL2)
    ORVEL_OZELLIK(QString, SIFRE)
    ORVEL_OZELLIK(QString, GSM)
    ORVEL_OZELLIK(QString, TEL1)
    ORVEL_OZELLIK(QString, ADRES2)
    ORVEL_OZELLIK(double, TLBORC)
    ORVEL_OZELLIK(double, TLALACAK)
    ORVEL_OZELLIK(QString, ADRES1)
    ORVEL_OZELLIK(QString, ULKE)
    ORVEL_OZELLIK(QString, AnaGrup)
    ORVEL_OZELLIK(std::int32_t, CARINO)
    ORVEL_OZELLIK(double, TLBAKIYE)
    ORVEL_OZELLIK(QString, VERGINO)
    ORVEL_OZELLIK(QString, MAIL)
    ORVEL_OZELLIK(QString, OzelKod)
    ORVEL_OZELLIK(QString, KULLANICIADI)
    ORVEL_OZELLIK(QString, SATICITELEFON)
    ORVEL_OZELLIK(QString, CARIKOD)
    ORVEL_OZELLIK(QString, FAX2)
    ORVEL_OZELLIK(QString, ILCE)

    void Kopyala(const TMobilCariBilgisi &kaynak);
    bool operator==(const TMobilCariBilgisi &) const = default;

    template <class Self, class V>
    static void alanlar(Self &s, V &v)
    {
        v("FBILGISAYARID", s.FBILGISAYARID);
        v("FSEHIR", s.FSEHIR);
        v("FFAX1", s.FFAX1);
        v("FSATICIMAIL", s.FSATICIMAIL);
        v("FSATICIADI", s.FSATICIADI);
        v("FCARIADI", s.FCARIADI);
        v("FEMAIL", s.FEMAIL);
        v("FVERGIDAIRESI", s.FVERGIDAIRESI);
        v("FYETKILI", s.FYETKILI);
        v("FAltGrup", s.FAltGrup);
        v("FTEL2", s.FTEL2);
        v("FSIFRE", s.FSIFRE);
        v("FGSM", s.FGSM);
        v("FTEL1", s.FTEL1);
        v("FADRES2", s.FADRES2);
        v("FTLBORC", s.FTLBORC);
        v("FTLALACAK", s.FTLALACAK);
        v("FADRES1", s.FADRES1);
        v("FULKE", s.FULKE);
        v("FAnaGrup", s.FAnaGrup);
        v("FCARINO", s.FCARINO);
        v("FTLBAKIYE", s.FTLBAKIYE);
        v("FVERGINO", s.FVERGINO);
        v("FMAIL", s.FMAIL);
        v("FOzelKod", s.FOzelKod);
        v("FKULLANICIADI", s.FKULLANICIADI);
        v("FSATICITELEFON", s.FSATICITELEFON);
        v("FCARIKOD", s.FCARIKOD);
        v("FFAX2", s.FFAX2);
        v("FILCE", s.FILCE);
    }

private:
    QString FBILGISAYARID;
    QString FSEHIR;
    QString FFAX1;
    QString FSATICIMAIL;
    QString FSATICIADI;
    QString FCARIADI;
    QString FEMAIL;
    QString FVERGIDAIRESI;
    QString FYETKILI;
    QString FAltGrup;
    QString FTEL2;
    QString FSIFRE;
    QString FGSM;
    QString FTEL1;
    QString FADRES2;
    double FTLBORC = 0;
    double FTLALACAK = 0;
    QString FADRES1;
    QString FULKE;
    QString FAnaGrup;
    std::int32_t FCARINO = 0;
    double FTLBAKIYE = 0;
    QString FVERGINO;
    QString FMAIL;
    QString FOzelKod;
    QString FKULLANICIADI;
    QString FSATICITELEFON;
    QString FCARIKOD;
    QString FFAX2;
    QString FILCE;
};

// One opening-screen or announcement entry. FResim holds the picture's bytes as
// hexadecimal text, two digits per byte.
class TAcilisEkran {
public:
    static constexpr const char *tipAdi = "mobilstokunit.TAcilisEkran";

    ORVEL_OZELLIK(std::int32_t, SiraNo)
    ORVEL_OZELLIK(QString, Resim)
    ORVEL_OZELLIK(QString, Baslik)
    ORVEL_OZELLIK(QString, Arama)

    void Kopyala(const TAcilisEkran &kaynak);
    bool operator==(const TAcilisEkran &) const = default;

    template <class Self, class V>
    static void alanlar(Self &s, V &v)
    {
        v("FSiraNo", s.FSiraNo);
        v("FResim", s.FResim);
        v("FBaslik", s.FBaslik);
        v("FArama", s.FArama);
    }

private:
    std::int32_t FSiraNo = 0;
    QString FResim;
    QString FBaslik;
    QString FArama;
};

// The announcement list.
class TAcilisEkranlariki {
public:
    static constexpr const char *tipAdi = "mobilstokunit.TAcilisEkranlariki";

    ORVEL_OZELLIK(std::vector<TAcilisEkran>, Ekranlar)

    void Kopyala(const TAcilisEkranlariki &kaynak);
    bool operator==(const TAcilisEkranlariki &) const = default;

    template <class Self, class V>
    static void alanlar(Self &s, V &v)
    {
        v("FEkranlar", s.FEkranlar);
    }

private:
    std::vector<TAcilisEkran> FEkranlar;
};

}  // namespace orvel
