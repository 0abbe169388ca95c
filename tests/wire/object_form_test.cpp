// Object form of the transfer objects: names, order, defaults, kinds, refs.
#include "wire/customer_objects.h"
#include "wire/session_objects.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using namespace orvel;
using namespace orvel::wire;

namespace {

TSonucBilgisi doluKayit()
{
    TSonucBilgisi k;
    k.setBILGISAYARID("WDWX12345");
    k.setSaticiMail("satici@orvel.example");
    k.setSirano(17);
    k.setCariAdi(QString::fromUtf8("Özgür Oto Yedek Parça"));
    k.setSIFRE("gizli\"şifre");
    k.setSaticiNo(4);
    k.setCARINO(1042);
    k.setAKTIF(1);
    k.setKullanicimail("kullanici@example.com");
    k.setADI("ahmet");
    k.setSaticiTelefon("0212 555 00 00");
    k.setcarikod("120.01.042");
    k.setVarmi(true);
    k.setSaticiAdi(QString::fromUtf8("İsmail Çelik"));
    k.setBilgiSayarAdi("MUHASEBE-PC");
    k.setDisip("85.105.1.2");
    k.setIcip("192.168.1.20");
    k.setBilgisayarKullanici("ahmet");
    k.setMusteriTipi(2);
    k.setVersion(3);
    return k;
}

const char *bosKayitJson =
    R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FBILGISAYARID":"","FSaticiMail":"","FSirano":0,)"
    R"("FCariAdi":"","FSIFRE":"","FSaticiNo":0,"FCARINO":0,"FAKTIF":0,"FKullanicimail":"","FADI":"",)"
    R"("FSaticiTelefon":"","Fcarikod":"","FVarmi":false,"FSaticiAdi":"","FBilgiSayarAdi":"","FDisip":"",)"
    R"("FIcip":"","FBilgisayarKullanici":"","FMusteriTipi":1,"FVersion":1}})";

}  // namespace

TEST(Nesneler, NewRecordWritesAllTwentyMembersInDeclarationOrder)
{
    TSonucBilgisi k;
    EXPECT_EQ(k.MusteriTipi(), 1);
    EXPECT_EQ(k.Version(), 1);
    EXPECT_EQ(toObjectJson(k), bosKayitJson);
}

TEST(Nesneler, CopyOfAFullRecordMarshalsToTheSameJsonAndIsIndependent)
{
    TSonucBilgisi kaynak = doluKayit();
    TSonucBilgisi kopya;
    kopya.Kopyala(kaynak);
    const std::string json = toObjectJson(kaynak);
    EXPECT_EQ(toObjectJson(kopya), json);
    EXPECT_NE(json.find(R"("FSIFRE":"gizli\"şifre")"), std::string::npos);
    EXPECT_NE(json.find(R"("FVarmi":true,"FSaticiAdi":"İsmail Çelik")"), std::string::npos);

    kaynak.setCariAdi("degisti");
    kaynak = TSonucBilgisi();
    EXPECT_EQ(kopya.CariAdi(), QString::fromUtf8("Özgür Oto Yedek Parça"));
    EXPECT_EQ(fromObjectJson<TSonucBilgisi>(json), kopya);
}

TEST(Nesneler, AbsentMembersKeepDefaultsAndUnknownOnesAreIgnored)
{
    const auto k = fromObjectJson<TSonucBilgisi>(
        R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":12,"FYeniAlan":[1,{"x":2}],"FADI":"veli"}})");
    EXPECT_EQ(k.CARINO(), 12);
    EXPECT_EQ(k.ADI(), "veli");
    EXPECT_EQ(k.MusteriTipi(), 1);
    EXPECT_EQ(k.Version(), 1);
    EXPECT_FALSE(k.Varmi());

    const auto t = fromObjectJson<TTusSonuclari>(
        R"({"type":"baglantiu.TTusSonuclari","id":1,"fields":{"FSevkEdildi":5}})");
    EXPECT_EQ(t.SevkEdildi(), 5);
    EXPECT_EQ(t.Alindi(), 0);
    EXPECT_EQ(t.Goruldu(), 0);
}

TEST(Nesneler, WrongKindsAndWrongTypesAreErrors)
{
    const char *bad[] = {
        R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":"12"}})",
        R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":1.5}})",
        R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":2147483648}})",
        R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FVarmi":1}})",
        R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FADI":null}})",
        R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FADI":["a"]}})",
        R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FADI":"x\udddd"}})",
        R"({"type":"baglantiu.TTusSonuclari","id":1,"fields":{}})",
        R"({"type":"TSonucBilgisi","id":1,"fields":{}})",
        R"({"id":1,"fields":{}})",
        R"({"type":"baglantiu.TSonucBilgisi","id":1})",
        R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":[]})",
        R"([1,2])",
        R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{)",
        "",
    };
    for (const char *json : bad)
        EXPECT_THROW(fromObjectJson<TSonucBilgisi>(json), WireError) << json;
    EXPECT_THROW(fromObjectJson<TSonucBilgisi>("null"), WireError);
    EXPECT_FALSE(fromObjectJsonOrNull<TSonucBilgisi>(" null ").has_value());
}

TEST(Nesneler, AllClassesRoundTripWithTheirTypeNames)
{
    TSiparisDipAyrinti d;
    d.setSizinMesaj("acil");
    d.setDurumu(QString::fromUtf8("Onaylandı"));
    d.setSaticiNotu("not");
    EXPECT_EQ(fromObjectJson<TSiparisDipAyrinti>(toObjectJson(d)), d);
    EXPECT_EQ(toObjectJson(TSiparisDipAyrinti()).rfind(R"({"type":"baglantiu.TSiparisDipAyrinti","id":1,)", 0), 0u);

    TMobilCariBilgisi m;
    m.setCARIADI("Ada Otomotiv");
    m.setTLBORC(1234.56);
    m.setTLALACAK(0.1 + 0.2);
    m.setTLBAKIYE(-1e-7);
    m.setCARINO(77);
    m.setILCE(QString::fromUtf8("Şişli"));
    const std::string json = toObjectJson(m);
    EXPECT_NE(json.find(R"("FTLBORC":1234.56,"FTLALACAK":0.30000000000000004,"FADRES1":"")"), std::string::npos);
    EXPECT_EQ(fromObjectJson<TMobilCariBilgisi>(json), m);
    EXPECT_EQ(json.rfind(R"({"type":"mobilstokunit.TMobilCariBilgisi","id":1,"fields":{"FBILGISAYARID":"")", 0), 0u);
}

TEST(Nesneler, AnnouncementListNumbersItsObjectsAndResolvesRefs)
{
    TAcilisEkran a, b;
    a.setSiraNo(1);
    a.setResim("FFD8FFD9");
    a.setBaslik("Kampanya");
    b.setSiraNo(2);
    b.setArama("fren balata");
    TAcilisEkranlariki liste;
    liste.setEkranlar({a, b});
    const std::string json = toObjectJson(liste);
    EXPECT_EQ(
        json,
        R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[)"
        R"({"type":"mobilstokunit.TAcilisEkran","id":2,"fields":{"FSiraNo":1,"FResim":"FFD8FFD9","FBaslik":"Kampanya","FArama":""}},)"
        R"({"type":"mobilstokunit.TAcilisEkran","id":3,"fields":{"FSiraNo":2,"FResim":"","FBaslik":"","FArama":"fren balata"}}]}})");
    EXPECT_EQ(fromObjectJson<TAcilisEkranlariki>(json), liste);

    // The second entry is the first one written again.
    const auto ref = fromObjectJson<TAcilisEkranlariki>(
        R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[)"
        R"({"type":"mobilstokunit.TAcilisEkran","id":2,"fields":{"FSiraNo":9,"FBaslik":"x"}},)"
        R"({"type":"mobilstokunit.TAcilisEkran","ref":2}]}})");
    ASSERT_EQ(ref.Ekranlar().size(), 2u);
    EXPECT_EQ(ref.Ekranlar()[1], ref.Ekranlar()[0]);
    EXPECT_EQ(ref.Ekranlar()[1].SiraNo(), 9);

    EXPECT_THROW(
        fromObjectJson<TAcilisEkranlariki>(
            R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[{"type":"mobilstokunit.TAcilisEkran","ref":5}]}})"),
        WireError);
    // A ref to an object of another class is an error, too.
    EXPECT_THROW(
        fromObjectJson<TAcilisEkranlariki>(
            R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[{"type":"mobilstokunit.TAcilisEkran","ref":1}]}})"),
        WireError);
    EXPECT_THROW(fromObjectJson<TAcilisEkranlariki>(
                     R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":{}}})"),
                 WireError);
}

TEST(Nesneler, EmptyAnnouncementArrayGivesAnEmptyList)
{
    for (const char *json : {R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[]}})",
                             R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":null}})",
                             R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{}})"}) {
        EXPECT_TRUE(fromObjectJson<TAcilisEkranlariki>(json).Ekranlar().empty()) << json;
    }
}

// Every class through its one field list: each field set to a value unlike any
// default and any other field must come back from the object form, under a name
// of its own; an object without members reads as the declared defaults.
namespace {

struct Doldurucu {
    int n = 0;
    std::vector<std::string> adlar;

    void operator()(const char *ad, QString &v) { adlar.push_back(ad), v = QString::fromUtf8("ş-%1").arg(++n); }
    void operator()(const char *ad, std::int32_t &v) { adlar.push_back(ad), v = 1000 + ++n; }
    void operator()(const char *ad, double &v) { adlar.push_back(ad), v = ++n + 0.25; }
    void operator()(const char *ad, bool &v) { adlar.push_back(ad), v = !v; }
    template <class T>
    void operator()(const char *ad, std::vector<T> &v)
    {
        adlar.push_back(ad);
        v.assign(2, T());
        for (T &oge : v)
            T::alanlar(oge, *this);
    }
};

template <class T>
T dolu(std::vector<std::string> *adlar = nullptr)
{
    T t;
    Doldurucu d;
    T::alanlar(t, d);
    if (adlar)
        *adlar = d.adlar;
    return t;
}

template <class T>
class HerSinif : public ::testing::Test {};
using Siniflar = ::testing::Types<TSonucBilgisi, TSiparisDipAyrinti, TTusSonuclari, TMobilCariBilgisi, TAcilisEkran,
                                  TAcilisEkranlariki>;
TYPED_TEST_SUITE(HerSinif, Siniflar);

}  // namespace

TYPED_TEST(HerSinif, EveryFieldRoundTripsUnderItsOwnName)
{
    std::vector<std::string> adlar;
    const TypeParam d = dolu<TypeParam>(&adlar);
    EXPECT_NE(d, TypeParam());
    const std::string json = toObjectJson(d);
    EXPECT_EQ(fromObjectJson<TypeParam>(json), d) << json;

    // Top-level members in the written order are the visited names, each once.
    QJsonObject kok = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    const QJsonObject alanlar = kok.value("fields").toObject();
    std::size_t ust = 0;
    std::size_t onceki = 0;
    for (const std::string &ad : adlar) {
        if (!alanlar.contains(QString::fromStdString(ad)))
            continue;  // a member of a nested object
        ++ust;
        const std::size_t yer = json.find("\"" + ad + "\":");
        ASSERT_NE(yer, std::string::npos) << ad;
        EXPECT_GT(yer, onceki) << ad << " out of order";
        onceki = yer;
    }
    EXPECT_EQ(ust, std::size_t(alanlar.size()));

    const std::string bos = std::string(R"({"type":")") + TypeParam::tipAdi + R"(","id":1,"fields":{}})";
    EXPECT_EQ(fromObjectJson<TypeParam>(bos), TypeParam());
}

TEST(Nesneler, FilledAccountRecordHasTheWireNamesAndOrder)
{
    EXPECT_EQ(toObjectJson(dolu<TMobilCariBilgisi>()),
              R"({"type":"mobilstokunit.TMobilCariBilgisi","id":1,"fields":{"FBILGISAYARID":"ş-1","FSEHIR":"ş-2",)"
              R"("FFAX1":"ş-3","FSATICIMAIL":"ş-4","FSATICIADI":"ş-5","FCARIADI":"ş-6","FEMAIL":"ş-7",)"
              R"("FVERGIDAIRESI":"ş-8","FYETKILI":"ş-9","FAltGrup":"ş-10","FTEL2":"ş-11","FSIFRE":"ş-12",)"
              R"("FGSM":"ş-13","FTEL1":"ş-14","FADRES2":"ş-15","FTLBORC":16.25,"FTLALACAK":17.25,"FADRES1":"ş-18",)"
              R"("FULKE":"ş-19","FAnaGrup":"ş-20","FCARINO":1021,"FTLBAKIYE":22.25,"FVERGINO":"ş-23","FMAIL":"ş-24",)"
              R"("FOzelKod":"ş-25","FKULLANICIADI":"ş-26","FSATICITELEFON":"ş-27","FCARIKOD":"ş-28","FFAX2":"ş-29",)"
              R"("FILCE":"ş-30"}})");
    EXPECT_EQ(toObjectJson(dolu<TTusSonuclari>()),
              R"({"type":"baglantiu.TTusSonuclari","id":1,"fields":{"FAlindi":1001,"FOnaylandi":1002,)"
              R"("FParcaliHazirlandi":1003,"FSevkEdildi":1004,"FHazirlandi":1005,"FGoruldu":1006}})");
}
