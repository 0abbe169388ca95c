#pragma once
// Transfer objects of unit "baglantiu": the session record and two order-related
// answers. Plain values: copies are independent.
#include "wire/objectform.h"

#include <QString>
#include <cstdint>

namespace orvel {

// The session record: who is logged in, for which customer account, from which
// workstation. Field order is the wire order.
class TSonucBilgisi {
public:
    static constexpr const char *tipAdi = "baglantiu.TSonucBilgisi";

    ORVEL_OZELLIK(QString, BILGISAYARID)
    ORVEL_OZELLIK(QString, SaticiMail)
    ORVEL_OZELLIK(std::int32_t, Sirano)
    ORVEL_OZELLIK(QString, CariAdi)
    ORVEL_OZELLIK(QString, SIFRE)
    ORVEL_OZELLIK(std::int32_t, SaticiNo)
    ORVEL_OZELLIK(std::int32_t, CARINO)
    ORVEL_OZELLIK(std::int32_t, AKTIF)
    ORVEL_OZELLIK(QString, Kullanicimail)
    ORVEL_OZELLIK(QString, ADI)
    ORVEL_OZELLIK(QString, SaticiTelefon)
    ORVEL_OZELLIK(QString, carikod)
    ORVEL_OZELLIK(bool, Varmi)
    ORVEL_OZELLIK(QString, SaticiAdi)
    ORVEL_OZELLIK(QString, BilgiSayarAdi)
    ORVEL_OZELLIK(QString, Disip)
    ORVEL_OZELLIK(QString, Icip)
    ORVEL_OZELLIK(QString, BilgisayarKullanici)
    ORVEL_OZELLIK(std::int32_t, MusteriTipi)
    ORVEL_OZELLIK(std::int32_t, Version)

    void Kopyala(const TSonucBilgisi &kaynak);
    bool operator==(const TSonucBilgisi &) const = default;

    template <class Self, class V>
    static void alanlar(Self &s, V &v)
    {
        v("FBILGISAYARID", s.FBILGISAYARID);
        v("FSaticiMail", s.FSaticiMail);
        v("FSirano", s.FSirano);
        v("FCariAdi", s.FCariAdi);
        v("FSIFRE", s.FSIFRE);
        v("FSaticiNo", s.FSaticiNo);
        v("FCARINO", s.FCARINO);
        v("FAKTIF", s.FAKTIF);
        v("FKullanicimail", s.FKullanicimail);
        v("FADI", s.FADI);
        v("FSaticiTelefon", s.FSaticiTelefon);
        v("Fcarikod", s.Fcarikod);
        v("FVarmi", s.FVarmi);
        v("FSaticiAdi", s.FSaticiAdi);
        v("FBilgiSayarAdi", s.FBilgiSayarAdi);
        v("FDisip", s.FDisip);
        v("FIcip", s.FIcip);
        v("FBilgisayarKullanici", s.FBilgisayarKullanici);
        v("FMusteriTipi", s.FMusteriTipi);
        v("FVersion", s.FVersion);
    }

private:
    QString FBILGISAYARID;
    QString FSaticiMail;
    std::int32_t FSirano = 0;
    QString FCariAdi;
    QString FSIFRE;
    std::int32_t FSaticiNo = 0;
    std::int32_t FCARINO = 0;
    std::int32_t FAKTIF = 0;
    QString FKullanicimail;
    QString FADI;
    QString FSaticiTelefon;
    QString Fcarikod;
    bool FVarmi = false;
    QString FSaticiAdi;
    QString FBilgiSayarAdi;
    QString FDisip;
    QString FIcip;
    QString FBilgisayarKullanici;
    std::int32_t FMusteriTipi = 1;
    std::int32_t FVersion = 1;
};

// Footer details of an order.
class TSiparisDipAyrinti {
public:
    static constexpr const char *tipAdi = "baglantiu.TSiparisDipAyrinti";

    ORVEL_OZELLIK(QString, SizinMesaj)
    ORVEL_OZELLIK(QString, Durumu)
    ORVEL_OZELLIK(QString, Veren)
    ORVEL_OZELLIK(QString, Kargo)
    ORVEL_OZELLIK(QString, BizimMesaj)
    ORVEL_OZELLIK(QString, TeslimCinsi)
    ORVEL_OZELLIK(QString, KargoCinsi)
    ORVEL_OZELLIK(QString, SaticiNotu)

    void Kopyala(const TSiparisDipAyrinti &kaynak);
    bool operator==(const TSiparisDipAyrinti &) const = default;

    template <class Self, class V>
    static void alanlar(Self &s, V &v)
    {
        v("FSizinMesaj", s.FSizinMesaj);
        v("FDurumu", s.FDurumu);
        v("FVeren", s.FVeren);
        v("FKargo", s.FKargo);
        v("FBizimMesaj", s.FBizimMesaj);
        v("FTeslimCinsi", s.FTeslimCinsi);
        v("FKargoCinsi", s.FKargoCinsi);
        v("FSaticiNotu", s.FSaticiNotu);
    }

private:
    QString FSizinMesaj;
    QString FDurumu;
    QString FVeren;
    QString FKargo;
    QString FBizimMesaj;
    QString FTeslimCinsi;
    QString FKargoCinsi;
    QString FSaticiNotu;
};

// Order-status counters of the representative's status board.
class TTusSonuclari {
public:
    static constexpr const char *tipAdi = "baglantiu.TTusSonuclari";

    ORVEL_OZELLIK(std::int32_t, Alindi)
    ORVEL_OZELLIK(std::int32_t, Onaylandi)
    ORVEL_OZELLIK(std::int32_t, ParcaliHazirlandi)
    ORVEL_OZELLIK(std::int32_t, SevkEdildi)
    ORVEL_OZELLIK(std::int32_t, Hazirlandi)
    ORVEL_OZELLIK(std::int32_t, Goruldu)

    void Kopyala(const TTusSonuclari &kaynak);
    bool operator==(const TTusSonuclari &) const = default;

    template <class Self, class V>
    static void alanlar(Self &s, V &v)
    {
        v("FAlindi", s.FAlindi);
        v("FOnaylandi", s.FOnaylandi);
        v("FParcaliHazirlandi", s.FParcaliHazirlandi);
        v("FSevkEdildi", s.FSevkEdildi);
        v("FHazirlandi", s.FHazirlandi);
        v("FGoruldu", s.FGoruldu);
    }

private:
    std::int32_t FAlindi = 0;
    std::int32_t FOnaylandi = 0;
    std::int32_t FParcaliHazirlandi = 0;
    std::int32_t FSevkEdildi = 0;
    std::int32_t FHazirlandi = 0;
    std::int32_t FGoruldu = 0;
};

}  // namespace orvel
