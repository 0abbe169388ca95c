#include "server/demo/demo.h"

#include <QBuffer>
#include <QDate>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QSqlQuery>
#include <cmath>
#include <map>
#include <set>

#include "rules/rounding.h"
#include "rules/turkish_folding.h"
#include "server/auth/passwords.h"
#include "server/demo/gif.h"
#include "server/methods/line_tables.h"
#include "server/store/schema.h"
#include "server/store/search_index.h"

namespace orvel::server {
namespace {

// Deterministic generator (64-bit LCG), so that every demo database is the same.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    std::uint32_t next()
    {
        s_ = s_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return std::uint32_t(s_ >> 33);
    }
    int below(int n) { return int(next() % std::uint32_t(n)); }
    double unit() { return next() / 2147483648.0; }

private:
    std::uint64_t s_;
};

struct Parca {
    const char *adi;
    const char *grup;
    const char *onek;
    double fiyat;
};
const Parca kParcalar[] = {
    {"Fren Balatası Ön", "FREN", "FB", 850},
    {"Fren Balatası Arka", "FREN", "FB", 690},
    {"Fren Diski Ön", "FREN", "FD", 1450},
    {"Fren Kaliperi", "FREN", "FK", 2900},
    {"Yağ Filtresi", "FİLTRE", "YF", 180},
    {"Hava Filtresi", "FİLTRE", "HF", 240},
    {"Polen Filtresi", "FİLTRE", "PF", 210},
    {"Yakıt Filtresi", "FİLTRE", "MF", 320},
    {"Debriyaj Seti", "ŞANZIMAN", "DS", 4800},
    {"Şanzıman Takozu", "ŞANZIMAN", "ST", 760},
    {"Şanzıman Yağ Keçesi", "ŞANZIMAN", "SK", 140},
    {"Vites Halatı", "ŞANZIMAN", "VH", 980},
    {"Amortisör Ön", "SÜSPANSİYON", "AM", 1900},
    {"Amortisör Arka", "SÜSPANSİYON", "AM", 1600},
    {"Rot Başı", "SÜSPANSİYON", "RB", 420},
    {"Salıncak Kolu", "SÜSPANSİYON", "SL", 1350},
    {"Rotil", "SÜSPANSİYON", "RT", 380},
    {"Porya Bilyası", "SÜSPANSİYON", "PB", 890},
    {"Triger Seti", "MOTOR", "TS", 3600},
    {"Su Pompası", "MOTOR", "SP", 1250},
    {"Motor Takozu", "MOTOR", "MT", 820},
    {"Silindir Kapak Contası", "MOTOR", "SC", 640},
    {"Krank Keçesi", "MOTOR", "KK", 230},
    {"Termostat", "SOĞUTMA", "TR", 390},
    {"Radyatör", "SOĞUTMA", "RD", 3100},
    {"Fan Motoru", "SOĞUTMA", "FM", 2400},
    {"Buji Takımı", "ELEKTRİK", "BJ", 560},
    {"Ateşleme Bobini", "ELEKTRİK", "AB", 1150},
    {"Marş Motoru", "ELEKTRİK", "MM", 4300},
    {"Alternatör", "ELEKTRİK", "AL", 5200},
    {"Far Sol", "KAPORTA", "FR", 2700},
    {"Stop Lambası Sağ", "KAPORTA", "SL", 1100},
    {"Dikiz Ayna Camı", "KAPORTA", "DA", 310},
    {"Silecek Süpürgesi", "KAPORTA", "SS", 260},
    {"Kapı Kolu Dış", "KAPORTA", "KD", 450},
    {"Cam Krikosu", "KAPORTA", "CK", 1300},
};
struct Marka {
    const char *adi;
    const char *modeller[4];
};
const Marka kMarkalar[] = {
    {"RENAULT", {"CLIO", "MEGANE", "FLUENCE", "KANGOO"}}, {"FIAT", {"DOBLO", "EGEA", "LINEA", "PUNTO"}},
    {"FORD", {"FOCUS", "FIESTA", "TRANSIT", "CONNECT"}},  {"VOLKSWAGEN", {"GOLF", "PASSAT", "POLO", "CADDY"}},
    {"OPEL", {"ASTRA", "CORSA", "INSIGNIA", "COMBO"}},    {"TOYOTA", {"COROLLA", "YARIS", "AURIS", "HILUX"}},
    {"HYUNDAI", {"I20", "ACCENT", "TUCSON", "I30"}},      {"PEUGEOT", {"301", "308", "PARTNER", "2008"}},
    {"DACIA", {"SANDERO", "DUSTER", "LOGAN", "LODGY"}},   {"HONDA", {"CIVIC", "CITY", "JAZZ", "CR-V"}},
};
const char *const kUreticiler[] = {"ORVEL", "TEKPARÇA", "ANADOLU", "BOSFOR", "KARTAL", "EGE OTO"};

QByteArray resimVerisi(const QImage &img, const char *format, int quality = 80)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format, quality);
    return b;
}

QImage resimCiz(int w, int h, const QColor &renk, const QString &ust, const QString &alt)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, renk.lighter(160));
    g.setColorAt(1, renk);
    p.fillRect(img.rect(), g);
    p.setBrush(QColor(255, 255, 255, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.8, h * 0.3), h * 0.35, h * 0.35);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Sans"));
    f.setBold(true);
    f.setPixelSize(std::max(10, h / 6));
    p.setFont(f);
    p.drawText(QRect(10, 0, w - 20, h / 2 + h / 8), Qt::AlignLeft | Qt::AlignBottom, ust);
    f.setBold(false);
    f.setPixelSize(std::max(9, h / 10));
    p.setFont(f);
    p.drawText(QRect(10, h / 2 + h / 8, w - 20, h / 2 - h / 8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, alt);
    return img;
}

int resimEkle(Db &db, const QString &tur, const QByteArray &veri)
{
    QSqlQuery &q = db.run("INSERT INTO resim (tur, veri) VALUES (?, ?) RETURNING resimno", {tur, veri});
    q.next();
    const int no = q.value(0).toInt();
    q.finish();
    return no;
}

int ekleDondur(Db &db, const char *sql, const QVariantList &v)
{
    QSqlQuery &q = db.run(sql, v);
    q.next();
    const int no = q.value(0).toInt();
    q.finish();
    return no;
}

QString gunOnce(int gun)
{
    return QDate::currentDate().addDays(-gun).toString(QStringLiteral("yyyy-MM-dd"));
}

QString oemNo(Rng &r)
{
    static const char harf[] = "ABCDEFGHJKLMNPRSTUVWXYZ";
    return QStringLiteral("%1%2 %3 %4")
        .arg(r.below(90) + 10)
        .arg(QChar(harf[r.below(23)]))
        .arg(r.below(900) + 100)
        .arg(r.below(900) + 100);
}

void sabitler(Db &db)
{
    const char *teslim[] = {"Kargo ile Gönderim", "Depodan Teslim Alınacak", "Servis Aracı ile"};
    for (int i = 0; i < 3; ++i)
        db.run("INSERT INTO teslim_cinsi (id, adi) VALUES (?, ?)", {i + 1, QString::fromUtf8(teslim[i])});
    const char *tur[] = {"Alıcı Ödemeli", "Gönderici Ödemeli", "Anlaşmalı Kargo"};
    for (int i = 0; i < 3; ++i)
        db.run("INSERT INTO kargo_turu (id, adi) VALUES (?, ?)", {i + 1, QString::fromUtf8(tur[i])});
    struct F {
        int tur;
        const char *adi, *uyari;
    };
    const F firmalar[] = {{1, "Hızlı Kargo", "Cumartesi teslimat yapılmaz."},
                          {1, "Anadolu Ambar", "Ağır parçalar için uygundur, teslim 2-3 gün."},
                          {2, "Marmara Lojistik", ""},
                          {2, "Ege Nakliyat", "Adrese teslim ek ücretlidir."},
                          {3, "Doğu Kargo", "Anlaşmalı fiyat; desi sınırı 50."},
                          {3, "Hızlı Kargo Anlaşmalı", ""}};
    int no = 1;
    for (const F &f : firmalar)
        db.run("INSERT INTO kargo_firma (sirano, turid, adi, uyari) VALUES (?, ?, ?, ?)",
               {no++, f.tur, QString::fromUtf8(f.adi), QString::fromUtf8(f.uyari)});
    db.run("INSERT INTO ayar (anahtar, deger) VALUES ('firma', ?)", {QStringLiteral("Orvel Yedek Parça A.Ş.")});
    db.run("INSERT INTO ayar (anahtar, deger) VALUES ('firma_mail', ?)", {QStringLiteral("siparis@orvel.com.tr")});
    db.run("INSERT INTO ayar (anahtar, deger) VALUES ('kayanyazi', ?)",
           {QStringLiteral("<b>Orvel Yedek Parça</b> &nbsp; Saat <font color=\"red\">16:00</font>'a kadar verilen "
                           "siparişler aynı gün kargoda. &nbsp; <i>Kış bakım kampanyası başladı!</i>")});
}

struct Cari {
    const char *kod, *adi, *ilce, *il;
    int satici;
    double ind1, ind2;
};
const Cari kCariler[] = {
    {"120.01.001", "DEMO OTOMOTİV YEDEK PARÇA LTD. ŞTİ.", "Kadıköy", "İSTANBUL", 1, 10, 5},
    {"120.01.002", "KAYA OTO SANAYİ TİC. LTD. ŞTİ.", "Nilüfer", "BURSA", 1, 12, 0},
    {"120.01.003", "YILDIZ MOTORLU ARAÇLAR A.Ş.", "Çankaya", "ANKARA", 1, 8, 2},
    {"120.01.004", "ÖZGÜR OTO ELEKTRİK", "Bornova", "İZMİR", 2, 5, 0},
    {"120.01.005", "ŞAHİN KARDEŞLER OTOMOTİV", "Seyhan", "ADANA", 2, 15, 0},
    {"120.01.006", "ÇELİK YEDEK PARÇA", "Muratpaşa", "ANTALYA", 1, 10, 0},
    {"120.01.007", "GÜNEŞ OTO SERVİS", "Tepebaşı", "ESKİŞEHİR", 2, 7, 3},
    {"120.01.008", "ERDEM FREN MERKEZİ", "Selçuklu", "KONYA", 1, 20, 0},
};

void kisiler(Db &db, const QString &istasyon)
{
    db.run("INSERT INTO satici (adi, telefon, mail) VALUES (?, ?, ?)",
           {QStringLiteral("AHMET YILMAZ"), QStringLiteral("0532 111 22 33"),
            QStringLiteral("ahmet.yilmaz@orvel.com.tr")});
    db.run(
        "INSERT INTO satici (adi, telefon, mail) VALUES (?, ?, ?)",
        {QStringLiteral("ZEYNEP KAYA"), QStringLiteral("0533 444 55 66"), QStringLiteral("zeynep.kaya@orvel.com.tr")});
    int n = 0;
    for (const Cari &c : kCariler) {
        ++n;
        const QString adi = QString::fromUtf8(c.adi);
        db.run(
            "INSERT INTO cari (carikod, cariadi, saticino, yetkili, adres1, adres2, ilce, il, tel1, tel2, fax1, gsm, "
            "email, vergidairesi, vergino, anagrup, altgrup, ozelkod, kod1, ind1, ind2, vade, vadekontrolgun, arama) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {QString::fromUtf8(c.kod),
             adi,
             c.satici,
             n == 1 ? QStringLiteral("MEHMET DEMİR") : QStringLiteral("YETKİLİ %1").arg(n),
             QStringLiteral("Sanayi Sitesi %1. Blok No: %2").arg(n).arg(n * 7),
             QStringLiteral("Oto Sanayi Çarşısı"),
             QString::fromUtf8(c.ilce),
             QString::fromUtf8(c.il),
             QStringLiteral("0216 555 %1 %2").arg(10 + n).arg(20 + n),
             QStringLiteral("0216 555 %1 %2").arg(30 + n).arg(40 + n),
             QStringLiteral("0216 555 %1 99").arg(10 + n),
             QStringLiteral("0535 %1 00 %2").arg(100 + n).arg(10 + n),
             QStringLiteral("bayi%1@ornek.com.tr").arg(n),
             QStringLiteral("%1 V.D.").arg(QString::fromUtf8(c.ilce)),
             QStringLiteral("%1").arg(1000000000LL + n * 7919LL),
             QStringLiteral("BAYİ"),
             n % 2 ? QStringLiteral("A GRUBU") : QStringLiteral("B GRUBU"),
             QStringLiteral("OZ%1").arg(n),
             QStringLiteral("BÖLGE %1").arg((n + 1) / 2),
             c.ind1,
             c.ind2,
             30,
             45,
             cariAramaMetni(QString::fromUtf8(c.kod), adi)});
    }
    const QString sifre = hashPassword(QStringLiteral("1234"));  // every demo user's
    auto yoksaBos = [](int n) { return n ? QVariant(n) : QVariant(QMetaType(QMetaType::Int)); };
    for (const DemoKullanici &k : kDemoKullanicilari) {
        const int sirano = ekleDondur(db,
                                      "INSERT INTO kullanici (adi, sifre, musteritipi, aktif, carino, saticino, mail, "
                                      "yonetici) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING sirano",
                                      {QString::fromUtf8(k.adi), sifre, k.tip, k.aktif ? 1 : 0, yoksaBos(k.cari),
                                       yoksaBos(k.satici),
                                       QStringLiteral("%1@ornek.com.tr").arg(QString::fromUtf8(k.adi).toLower()),
                                       k.yonetici ? 1 : 0});
        const QString id = k.istasyon ? QString::fromLatin1(k.istasyon) : istasyon;
        if (!id.isEmpty())
            db.run("INSERT INTO istasyon (bilgisayarid, kullanici) VALUES (?, ?)", {id, sirano});
    }
}

void stoklar(Db &db, int adet, Rng &r)
{
    const QColor renkler[] = {QColor(192, 57, 43), QColor(41, 128, 185), QColor(39, 174, 96), QColor(142, 68, 173),
                              QColor(211, 84, 0),  QColor(22, 160, 133), QColor(44, 62, 80),  QColor(127, 140, 141)};
    std::map<QString, std::pair<int, int>> grupResim;  // group -> (jpeg, png)
    const int parcaSayisi = int(std::size(kParcalar));
    for (int i = 0; i < adet; ++i) {
        const Parca &p = kParcalar[i % parcaSayisi];
        const Marka &m = kMarkalar[(i / parcaSayisi) % int(std::size(kMarkalar))];
        const QString model = QString::fromLatin1(m.modeller[r.below(4)]);
        const QString grup = QString::fromUtf8(p.grup);
        if (!grupResim.count(grup)) {
            const QColor renk = renkler[grupResim.size() % std::size(renkler)];
            const QImage img = resimCiz(480, 360, renk, grup, QStringLiteral("Orvel Yedek Parça"));
            grupResim[grup] = {resimEkle(db, QStringLiteral("image/jpeg"), resimVerisi(img, "JPG")),
                               resimEkle(db, QStringLiteral("image/png"), resimVerisi(img.scaled(240, 180), "PNG"))};
        }
        const int durum = r.below(100);
        const double miktar = durum < 60 ? 5 + r.below(200) : durum < 70 ? 1 + r.below(3) : 0;
        const double kritik = 4;
        const double yolda = (durum >= 70 && durum < 80) || r.below(10) == 0 ? 10 + r.below(50) : 0;
        const double liste = std::round(p.fiyat * (0.7 + r.unit() * 0.9) * 100) / 100;
        const bool kampanya = r.below(100) < 3;
        const QString barkod = QStringLiteral("%1-%2").arg(QString::fromLatin1(p.onek)).arg(100000 + i);
        const QString adi = QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(p.adi), QString::fromUtf8(m.adi), model);
        const QString uretici = QString::fromUtf8(kUreticiler[r.below(int(std::size(kUreticiler)))]);
        const QString ureticiKodu = QStringLiteral("%1%2").arg(uretici.left(2)).arg(r.below(90000) + 10000);
        const QStringList oem{oemNo(r), r.below(2) ? oemNo(r) : QString(), r.below(4) == 0 ? oemNo(r) : QString(),
                              QString()};
        const int resim = i % 3 == 2 ? 0 : (i % 3 == 0 ? grupResim[grup].first : grupResim[grup].second);
        const QString finish = QStringLiteral("FN%1").arg(r.below(900000) + 100000);
        const int stokno = ekleDondur(db,
                                      "INSERT INTO stok (barkod, adi, digeradi, finishkod, ureticikodu, dpkod, pkod, "
                                      "oem1, oem2, oem3, oem4, oemno, birim, "
                                      "marka, model, anagrup, ozelkod, kdv, listefiyat, kampfiyat, yeni, miktar, "
                                      "kritik, yolda, tedarik, ozelsiparis, "
                                      "telefon, resimno) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                      "?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                      "RETURNING stokno",
                                      {barkod,
                                       adi,
                                       QStringLiteral("%1 %2").arg(uretici, QString::fromUtf8(p.adi)),
                                       finish,
                                       ureticiKodu,
                                       QStringLiteral("DP%1").arg(i % 97),
                                       QStringLiteral("P%1").arg(i % 13),
                                       oem[0],
                                       oem[1],
                                       oem[2],
                                       oem[3],
                                       oem[0],
                                       p.fiyat > 3000 ? QStringLiteral("TAKIM") : QStringLiteral("ADET"),
                                       QString::fromUtf8(m.adi),
                                       model,
                                       grup,
                                       uretici,
                                       20.0,
                                       liste,
                                       kampanya ? std::round(liste * 80) / 100 : 0.0,
                                       r.below(100) < 3 ? 1 : 0,
                                       miktar,
                                       kritik,
                                       yolda,
                                       durum >= 80 && durum < 85 ? 1 : 0,
                                       durum >= 85 && durum < 90 ? 1 : 0,
                                       durum >= 90 && durum < 95 ? 1 : 0,
                                       resim ? QVariant(resim) : QVariant(QMetaType(QMetaType::Int))});
        stokAramaYenile(db, stokno);
    }
}

struct Kalem {
    int stokno;
    QString barkod, adi;
    double fiyat, kdv;
};

std::vector<Kalem> ornekKalemler(Db &db, int adet, Rng &r, int stokSayisi)
{
    std::vector<Kalem> k;
    std::set<int> secilen;
    while (int(k.size()) < adet && int(secilen.size()) < stokSayisi) {
        const int no = 1 + r.below(stokSayisi);
        if (!secilen.insert(no).second)
            continue;
        QSqlQuery &q = db.run("SELECT barkod, adi, listefiyat, kdv FROM stok WHERE stokno = ?", {no});
        if (q.next())
            k.push_back(
                {no, q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble()});
    }
    return k;
}

void siparisler(Db &db, Rng &r, int stokSayisi)
{
    const char *notlar[] = {"Acil gönderim lütfen.", "Faturayı e-posta ile gönderiniz.", "",
                            "Eksik parçaları sonra gönderin."};
    const char *alan[] = {"",
                          "Siparişiniz onaylandı.",
                          "Depoya iletildi.",
                          "Bir kalem tedarik sürecinde.",
                          "Kargoya hazır.",
                          "Kargo takip no: 7301 2245 19"};
    int siparisNo = 0;
    auto siparis = [&](int carino, int kullanici, int durum, int gun) {
        ++siparisNo;
        const int idno = ekleDondur(
            db,
            "INSERT INTO siparis (carino, tarih, saat, verenid, teslimid, kargoturid, kargofirma, "
            "aciklama, alannotu, saticinotu, durum) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING idno",
            {carino, gunOnce(gun), QStringLiteral("%1:%2:00").arg(9 + r.below(8)).arg(10 + r.below(50)), kullanici,
             1 + r.below(3), 1, 1 + r.below(2), QString::fromUtf8(notlar[siparisNo % 4]),
             QString::fromUtf8(alan[durum - 1]), durum >= 2 ? QStringLiteral("Ödeme vadesi 30 gün.") : QString(),
             durum});
        const auto kalemler = ornekKalemler(db, 2 + r.below(4), r, stokSayisi);
        int satir = 0;
        for (const Kalem &k : kalemler) {
            const double miktar = 1 + r.below(10);
            // Partly prepared and later states have deliveries; some leave a balance.
            double teslim = 0;
            if (durum == ParcaliHazirlandi)
                teslim = satir % 2 ? miktar : std::floor(miktar / 2);
            if (durum >= Hazirlandi)
                teslim = satir == 0 && miktar > 1 ? miktar - 1 : miktar;
            db.run(
                "INSERT INTO siparis_satir (idno, sepetsirano, stokno, barkod, stokadi, miktar, birimfiyat, ilkfiyat, "
                "kdv, "
                "ind1, ind2, teslimedilen, verilistarihi, verenid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {idno, 100000 + siparisNo * 10 + satir, k.stokno, k.barkod, k.adi, miktar, k.fiyat, k.fiyat, k.kdv,
                 10.0, 5.0, teslim, gunOnce(gun) + QStringLiteral(" 10:00:00.000"), kullanici});
            ++satir;
        }
    };
    for (int durum = Alindi; durum <= SevkEdildi; ++durum)
        siparis(1, 1, durum, 40 - durum * 6);
    siparis(1, 2, Alindi, 1);
    for (int carino = 2; carino <= 8; ++carino)
        for (int j = 0; j < 1 + carino % 3; ++j)
            siparis(carino, carino == 3 ? 4 : 2, 1 + (carino + j) % 6, 3 + j * 5 + carino);
}

void sepetler(Db &db, Rng &r, int stokSayisi)
{
    auto sepet = [&](int carino, int kullanici, int adet, double ind1) {
        int n = 0;
        for (const Kalem &k : ornekKalemler(db, adet, r, stokSayisi))
            db.run("INSERT INTO sepet (carino, stokno, barkod, stokadi, miktar, birimfiyat, kdv, ind1, ind2, sec, "
                   "verilistarihi, "
                   "verenid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 5, ?, ?, ?)",
                   {carino, k.stokno, k.barkod, k.adi, double(1 + r.below(5)), k.fiyat, k.kdv, ind1,
                    n++ == adet - 1 ? 0 : 1, gunOnce(n) + QStringLiteral(" 11:30:00.000"), kullanici});
    };
    sepet(1, 1, 4, 10);
    sepet(3, 4, 2, 8);
}

// Invoices, collections and other movements of one account.
void ekstre(Db &db, Rng &r, int carino, int stokSayisi)
{
    auto hareket = [&](int gun, const char *tur, const QString &evrak, double borc, double alacak,
                       const QString &aciklama) {
        return ekleDondur(
            db,
            "INSERT INTO cari_hareket (carino, tarih, turadi, evrak, borc, alacak, aciklama, vade, saticino) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 30, 1) RETURNING idno",
            {carino, gunOnce(gun), QString::fromUtf8(tur), evrak, borc, alacak, aciklama});
    };
    auto fatura = [&](int gun, const char *tur, int no, bool iade) {
        const int idno = hareket(gun, tur, QStringLiteral("ORV%1").arg(no, 6, 10, QLatin1Char('0')), 0, 0,
                                 iade ? QStringLiteral("İade faturası") : QStringLiteral("Satış faturası"));
        double toplam = 0, kdvToplam = 0, indirim = 0;
        for (const Kalem &k : ornekKalemler(db, 3 + r.below(4), r, stokSayisi)) {
            const double miktar = 1 + r.below(6);
            db.run("INSERT INTO fatura_satir (idno, stokno, miktar, birimfiyat, ind1, ind2, kdv, irsaliyeno, "
                   "irsaliyetarihi) "
                   "VALUES (?, ?, ?, ?, 10, 5, ?, ?, ?)",
                   {idno, k.stokno, miktar, k.fiyat, k.kdv, QStringLiteral("IRS%1").arg(no), gunOnce(gun)});
            const rules::SatirTutari h = rules::SatirHesapla(miktar, k.fiyat, k.kdv, {10, 5, 0, 0});
            toplam = rules::IkiHaneYuvarla(toplam + h.tutar);
            indirim = rules::IkiHaneYuvarla(indirim + h.indirimTutar);
            kdvToplam = rules::IkiHaneYuvarla(kdvToplam + h.vergi);
        }
        const double genel = rules::IkiHaneYuvarla(rules::IkiHaneYuvarla(toplam - indirim) + kdvToplam);
        db.run(iade ? "UPDATE cari_hareket SET alacak = ? WHERE idno = ?"
                    : "UPDATE cari_hareket SET borc = ? WHERE idno = ?",
               {genel, idno});
        return genel;
    };
    auto tahsilat = [&](int gun, const char *tur, double tutar, const char *cins, bool sanalPos) {
        const bool tediye = QByteArray(tur) == "Tediye";
        const int idno = hareket(gun, tur, QStringLiteral("TH%1").arg(gun, 4, 10, QLatin1Char('0')), tediye ? tutar : 0,
                                 tediye ? 0 : tutar, QString::fromUtf8(cins));
        db.run("INSERT INTO tahsilat_satir (idno, tarih, turu, cins, vade, tutar, aciklama, evrakno, ref, saat) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {idno, gunOnce(gun), QString::fromUtf8(tur), QString::fromUtf8(cins), gunOnce(gun - 30), tutar,
                QStringLiteral("%1 ile ödeme").arg(QString::fromUtf8(cins)), QStringLiteral("TH%1").arg(gun),
                QStringLiteral("R%1").arg(idno), QStringLiteral("14:25:00")});
        if (sanalPos)
            db.run("INSERT INTO sanalpos (idno, tarih, tutar, kartno, onaykodu, banka) VALUES (?, ?, ?, ?, ?, ?)",
                   {idno, gunOnce(gun), tutar, QStringLiteral("4543 **** **** 1234"),
                    QStringLiteral("A%1").arg(700000 + idno), QStringLiteral("Örnek Bankası")});
    };
    hareket(120, "Devir", QStringLiteral("DV0001"), 5000, 0, QStringLiteral("Devreden bakiye"));
    tahsilat(115, "Tahsilat", 8000, "Havale", false);  // an advance: the balance is on the credit side for a while
    double satis = 0;
    int no = carino * 1000;
    for (int ay = 4; ay >= 0; --ay)
        satis += fatura(ay * 25 + 5, "Satış Faturası", ++no, false);
    fatura(50, "İade Faturası", ++no, true);
    tahsilat(95, "Tahsilat", std::round(satis * 0.3), "Havale", false);
    tahsilat(60, "Tahsilat", std::round(satis * 0.2), "Kredi Kartı", true);
    tahsilat(20, "Tahsilat", 2500, "Nakit", false);
    tahsilat(15, "Tediye", 400, "Havale", false);
    hareket(10, "Virman", QStringLiteral("VR0001"), 0, 150, QStringLiteral("Hesaplar arası virman"));
}

void duyurular(Db &db)
{
    // The picture's headline is short enough to fit its width.
    struct D {
        int acilis;
        const char *baslik, *arama, *ust, *alt;
        QColor renk;
    };
    const D list[] = {
        {0, "Kış Bakım Kampanyası", "#KAMPANYA#", "Kış Bakımı", "Seçili ürünlerde kampanyalı fiyatlar",
         QColor(192, 57, 43)},
        {0, "Yeni Gelen Ürünler", "#YENİ#", "Yeni Ürünler", "Stoklarımıza yeni eklenen parçalar", QColor(41, 128, 185)},
        {0, "Fren Balatalarında Fırsat", "BALATA", "Fren Balatası", "Tüm markalar için fren balatası",
         QColor(39, 174, 96)},
        {1, "Hoş Geldiniz", "", "Hoş Geldiniz", "Orvel Yedek Parça B2B sipariş sistemi", QColor(44, 62, 80)},
        {1, "Kampanyalı Ürünleri Kaçırmayın", "#KAMPANYA#", "Kampanyalar", "Kampanya sayfasına gitmek için tıklayın",
         QColor(211, 84, 0)},
        {1, "Şanzıman Parçaları", "SANZIMAN", "Şanzıman", "Şanzıman takozu ve keçelerinde stok yenilendi",
         QColor(142, 68, 173)}};
    int sira = 0;
    for (const D &d : list) {
        const QImage img = resimCiz(600, 400, d.renk, QString::fromUtf8(d.ust), QString::fromUtf8(d.alt));
        const int resim = resimEkle(db, QStringLiteral("image/jpeg"), resimVerisi(img, "JPG"));
        db.run("INSERT INTO duyuru (acilis, sira, baslik, arama, resimno) VALUES (?, ?, ?, ?, ?)",
               {d.acilis, ++sira, QString::fromUtf8(d.baslik), QString::fromUtf8(d.arama), resim});
    }
}

void bannerlar(Db &db)
{
    auto kareler = [](int w, int h, const QStringList &yazilar, const QColor &renk) {
        std::vector<QImage> v;
        for (const QString &y : yazilar)
            v.push_back(resimCiz(w, h, renk, y, QString()));
        return v;
    };
    db.run(
        "INSERT INTO banner (no, veri) VALUES (1, ?)",
        {animatedGif(kareler(409, 100, {QStringLiteral("ORVEL"), QStringLiteral("Yedek Parça"), QStringLiteral("B2B")},
                             QColor(192, 57, 43)),
                     120)});
    db.run("INSERT INTO banner (no, veri) VALUES (2, ?)",
           {animatedGif(kareler(1000, 60,
                                {QStringLiteral("Kış bakım kampanyası başladı"), QStringLiteral("Aynı gün kargo")},
                                QColor(41, 128, 185)),
                        200)});
    db.run("INSERT INTO banner (no, veri) VALUES (3, ?)",
           {resimVerisi(resimCiz(800, 40, QColor(44, 62, 80), QStringLiteral("Orvel Yedek Parça A.Ş."), QString()),
                        "BMP")});
}

}  // namespace

void dropAll(Db &db)
{
    const char *tablolar[] = {"kayit",        "ofis_oturum",   "giris_hatasi", "giden_posta",    "ayar",
                              "banner",       "duyuru",        "sanalpos",     "tahsilat_satir", "fatura_satir",
                              "cari_hareket", "siparis_satir", "siparis",      "sepet",          "kargo_firma",
                              "kargo_turu",   "teslim_cinsi",  "stok_ara",     "stok",           "resim",
                              "istasyon",     "kullanici",     "cari",         "satici",         "surum"};
    for (const char *t : tablolar)
        db.execute(QStringLiteral("DROP TABLE IF EXISTS %1%2")
                       .arg(QLatin1String(t), db.postgres() ? QStringLiteral(" CASCADE") : QString()));
}

int createDemo(Db &db, const DemoOptions &o)
{
    migrate(db);
    Transaction tx(db);
    QSqlQuery &dolu = db.run("SELECT COUNT(*) FROM kullanici");
    if (dolu.next() && dolu.value(0).toInt() > 0)
        throw DbError("Veritabanı boş değil");
    dolu.finish();
    Rng r(20260101);
    const int adet = std::max(50, o.items);
    sabitler(db);
    kisiler(db, o.workstation);
    stoklar(db, adet, r);
    siparisler(db, r, adet);
    sepetler(db, r, adet);
    for (int carino = 1; carino <= 8; ++carino)
        ekstre(db, r, carino, adet);
    duyurular(db);
    bannerlar(db);
    tx.commit();
    return adet;
}

}  // namespace orvel::server
