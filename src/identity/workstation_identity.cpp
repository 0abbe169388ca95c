/*
 * Gathers the workstation's name, user, local IPv4 address, adapter address and first disk serial,
 * with a separate implementation for each platform chosen at compile time. BilgisayarIdAl combines
 * the two hardware sources: the disk serial if there is one, otherwise the adapter address, with
 * every blank removed. On Linux the hardware reads go through a sysfs root parameter, and the
 * forms without arguments pass "/sys"; on Windows the root is ignored and the answers come from
 * WMI and NetBIOS. A failure gives an empty string, except in IcIpAl, which falls back to the
 * loopback address.
 */
#include "identity/workstation_identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <nb30.h>
#include <wbemidl.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace orvel {

namespace {

// The text an adapter with all-zero bytes formats to; both platforms move past such an address to
// the next adapter.
const QString sifirAdres = QStringLiteral("00-00-00-00-00-00");

// Drops every character QChar::isSpace counts as blank, anywhere in the text and not only at the
// ends: "AB 12" becomes "AB12".
QString bosluksuz(const QString &metin)
{
    QString sonuc;
    sonuc.reserve(metin.size());
    for (QChar c : metin)
        if (!c.isSpace())
            sonuc.append(c);
    return sonuc;
}

// Six bytes as two upper-case hex digits each, joined by "-".
QString macBicimle(const unsigned char *bayt)
{
    QStringList parcalar;
    // Each byte is padded to two hex digits and then upper-cased, so 0x0A becomes "0A".
    for (int i = 0; i < 6; ++i)
        parcalar << QStringLiteral("%1").arg(bayt[i], 2, 16, QLatin1Char('0')).toUpper();
    return parcalar.join(QLatin1Char('-'));
}

}  // namespace

QString BilgisayarIdAl(const QString &sysKoku)
{
    // Trimming comes first, so a serial made only of blanks counts as empty and falls through to
    // the adapter address.
    QString id = DiskSeriNoAl(sysKoku).trimmed();
    if (id.isEmpty())
        id = MacAdresiAl(sysKoku).trimmed();
    return bosluksuz(id);
}

#ifndef _WIN32

namespace {

QByteArray dosyaOku(const QString &yol)
{
    QFile f(yol);
    // A missing or unreadable file gives an empty array, which callers treat the same as an absent
    // value.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString metinOku(const QString &yol)
{
    // Trimming removes the trailing newline that sysfs attribute files end with.
    return QString::fromLatin1(dosyaOku(yol)).trimmed();
}

// SCSI unit serial number page (0x80): four header bytes, then the serial.
QString vpdSeriNo(const QByteArray &sayfa)
{
    // Byte 1 holds the page code; anything other than 0x80, or fewer than four header bytes, gives
    // no serial.
    if (sayfa.size() < 4 || static_cast<unsigned char>(sayfa[1]) != 0x80)
        return {};
    // The serial length is a big-endian 16-bit value in bytes 2 and 3 (bytes 00 0C mean 12). mid
    // returns only the bytes that are there when the length is larger.
    int uzunluk = (static_cast<unsigned char>(sayfa[2]) << 8) | static_cast<unsigned char>(sayfa[3]);
    return QString::fromLatin1(sayfa.mid(4, uzunluk)).trimmed();
}

// Block devices backed by hardware, in name order (nvme0n1, sda, vda, ...).
// Virtual devices (loop, dm, md, zram) have no "device" link; optical and
// other removable drives are skipped.
QStringList fizikselDiskler(const QString &sysKoku)
{
    QDir blok(sysKoku + QStringLiteral("/block"));
    QStringList diskler;
    // Sorting by name makes the chosen first disk stable between runs: "nvme0n1" comes before
    // "sda".
    for (const QString &ad : blok.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        QString yol = blok.filePath(ad);
        if (!QFileInfo::exists(yol + QStringLiteral("/device")))
            continue;
        // Only a removable value of exactly "1" skips the device; a missing file reads as empty,
        // and the device counts as fixed.
        if (metinOku(yol + QStringLiteral("/removable")) == QStringLiteral("1"))
            continue;
        diskler << yol;
    }
    return diskler;
}

QString diskSeriNosu(const QString &diskYolu)
{
    // The two plain serial files are tried in this order, and the first non-empty one wins; only
    // then is VPD page 0x80 parsed.
    for (const char *dosya : {"/device/serial", "/serial"}) {
        QString s = metinOku(diskYolu + QLatin1String(dosya));
        if (!s.isEmpty())
            return s;
    }
    return vpdSeriNo(dosyaOku(diskYolu + QStringLiteral("/device/vpd_pg80")));
}

}  // namespace

QString BilgisayarAdiAl()
{
    char ad[256] = {};
    // One byte is held back and the buffer is zeroed, so the name stays terminated even when
    // gethostname truncates it.
    if (gethostname(ad, sizeof ad - 1) != 0)
        return {};
    return QString::fromLocal8Bit(ad);
}

QString KullaniciAdiAl()
{
    std::vector<char> tampon(4096);
    passwd kayit{};
    passwd *sonuc = nullptr;
    // A non-zero result, including a buffer too small for the record, or a null result (no entry
    // for the effective uid) gives an empty name.
    if (getpwuid_r(geteuid(), &kayit, tampon.data(), tampon.size(), &sonuc) != 0 || !sonuc)
        return {};
    return QString::fromLocal8Bit(sonuc->pw_name);
}

QString IcIpAl()
{
    const QString geriDonus = QStringLiteral("127.0.0.1");
    char ad[257] = {};
    if (gethostname(ad, sizeof ad - 1) != 0)
        return geriDonus;

    QString bulunan;
    addrinfo ipucu{};
    // Only IPv4 answers are asked for, and only the first of them is used.
    ipucu.ai_family = AF_INET;
    addrinfo *cevap = nullptr;
    if (getaddrinfo(ad, nullptr, &ipucu, &cevap) == 0 && cevap) {
        char metin[INET_ADDRSTRLEN] = {};
        auto *adres = reinterpret_cast<sockaddr_in *>(cevap->ai_addr);
        if (inet_ntop(AF_INET, &adres->sin_addr, metin, sizeof metin))
            bulunan = QString::fromLatin1(metin);
        freeaddrinfo(cevap);
    }
    // Linux systems commonly map their own name to a loopback address; the
    // workstation's address on the network is then that of its first interface.
    if (bulunan.isEmpty() || bulunan.startsWith(QStringLiteral("127."))) {
        ifaddrs *liste = nullptr;
        if (getifaddrs(&liste) == 0) {
            // Interfaces are taken in getifaddrs order; the first IPv4 one that is up and not
            // loopback wins.
            for (ifaddrs *a = liste; a; a = a->ifa_next) {
                if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
                    continue;
                if ((a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP))
                    continue;
                char metin[INET_ADDRSTRLEN] = {};
                auto *adres = reinterpret_cast<sockaddr_in *>(a->ifa_addr);
                if (inet_ntop(AF_INET, &adres->sin_addr, metin, sizeof metin)) {
                    bulunan = QString::fromLatin1(metin);
                    break;
                }
            }
            freeifaddrs(liste);
        }
    }
    return bulunan.isEmpty() ? geriDonus : bulunan;
}

QString MacAdresiAl(const QString &sysKoku)
{
    struct Arayuz {
        long sira;
        QString ad;
        QString adres;
    };
    QDir net(sysKoku + QStringLiteral("/class/net"));
    std::vector<Arayuz> arayuzler;
    for (const QString &ad : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        bool ok = false;
        long sira = metinOku(net.filePath(ad) + QStringLiteral("/ifindex")).toLong(&ok);
        // An unreadable ifindex sorts as LONG_MAX, behind every readable one; equal indexes are
        // ordered by name.
        arayuzler.push_back({ok ? sira : LONG_MAX, ad, metinOku(net.filePath(ad) + QStringLiteral("/address"))});
    }
    std::sort(arayuzler.begin(), arayuzler.end(),
              [](const Arayuz &a, const Arayuz &b) { return a.sira != b.sira ? a.sira < b.sira : a.ad < b.ad; });

    QString sonuc;
    for (const Arayuz &a : arayuzler) {
        const QStringList parcalar = a.adres.split(QLatin1Char(':'));
        if (parcalar.size() != 6)
            continue;  // not an Ethernet-style adapter
        unsigned char bayt[6];
        bool gecerli = true;
        for (int i = 0; i < 6 && gecerli; ++i) {
            // Each part is read in base 16, and a value above 0xFF such as "1ff" rejects the
            // adapter; the loop stops at the first bad part.
            uint deger = parcalar[i].toUInt(&gecerli, 16);
            gecerli = gecerli && deger <= 0xFF;
            bayt[i] = static_cast<unsigned char>(deger);
        }
        if (!gecerli)
            continue;
        // A zero address is kept while the search goes on, so when every adapter is zero the zero
        // text is returned; if none parses, the result is empty.
        sonuc = macBicimle(bayt);
        if (sonuc != sifirAdres)
            break;
    }
    return sonuc;
}

QString DiskSeriNoAl(const QString &sysKoku)
{
    const QStringList diskler = fizikselDiskler(sysKoku);
    if (diskler.isEmpty())
        return {};
    // Only the first disk in name order is asked, even when its serial turns out empty.
    return diskSeriNosu(diskler.first()).toUpper();
}

QString MacAdresiAl()
{
    // The forms without arguments read the live sysfs tree.
    return MacAdresiAl(QStringLiteral("/sys"));
}
QString DiskSeriNoAl()
{
    return DiskSeriNoAl(QStringLiteral("/sys"));
}
QString BilgisayarIdAl()
{
    return BilgisayarIdAl(QStringLiteral("/sys"));
}

#else  // _WIN32

QString BilgisayarAdiAl()
{
    // 16 wide characters hold the 15-character NetBIOS name limit plus its terminator; on success
    // uzunluk holds the length without the terminator.
    wchar_t ad[16] = {};
    DWORD uzunluk = 16;
    if (!GetComputerNameW(ad, &uzunluk))
        return {};
    return QString::fromWCharArray(ad, static_cast<int>(uzunluk));
}

QString KullaniciAdiAl()
{
    // Room for 15 characters and the terminator: a longer name fails and is empty.
    wchar_t ad[16] = {};
    DWORD uzunluk = 16;
    if (!GetUserNameW(ad, &uzunluk))
        return {};
    return QString::fromWCharArray(ad);
}

QString IcIpAl()
{
    const QString geriDonus = QStringLiteral("127.0.0.1");
    WSADATA veri;
    // WinSock 1.1 is enough for the calls below; each successful start is matched by the
    // WSACleanup further down.
    if (WSAStartup(MAKEWORD(1, 1), &veri) != 0)
        return geriDonus;
    QString bulunan;
    char ad[257] = {};
    // 256 is passed for a 257-byte zeroed buffer, so the last byte always stays a terminator.
    if (gethostname(ad, 256) == 0) {
        addrinfo ipucu{};
        ipucu.ai_family = AF_INET;
        addrinfo *cevap = nullptr;
        if (getaddrinfo(ad, nullptr, &ipucu, &cevap) == 0 && cevap) {
            char metin[INET_ADDRSTRLEN] = {};
            auto *adres = reinterpret_cast<sockaddr_in *>(cevap->ai_addr);
            if (inet_ntop(AF_INET, &adres->sin_addr, metin, sizeof metin))
                bulunan = QString::fromLatin1(metin);
            freeaddrinfo(cevap);
        }
    }
    WSACleanup();
    return bulunan.isEmpty() ? geriDonus : bulunan;
}

QString MacAdresiAl(const QString &)
{
    // NCBENUM fills liste with the LANA numbers to query; if it fails, no adapter is tried.
    LANA_ENUM liste{};
    NCB ncb{};
    ncb.ncb_command = NCBENUM;
    ncb.ncb_buffer = reinterpret_cast<UCHAR *>(&liste);
    ncb.ncb_length = sizeof liste;
    if (Netbios(&ncb) != NRC_GOODRET)
        return {};

    // The adapter status is followed by room for 30 name entries; a longer name list is cut, which
    // the NRC_INCOMP case below accepts.
    struct {
        ADAPTER_STATUS durum;
        NAME_BUFFER adlar[30];
    } cevap;
    QString sonuc;
    for (int i = 0; i < liste.length; ++i) {
        ncb = NCB{};
        ncb.ncb_command = NCBRESET;
        ncb.ncb_lana_num = liste.lana[i];
        // Each LANA is reset before its status is asked for; the reset's return code is not
        // checked.
        Netbios(&ncb);

        ncb = NCB{};
        ncb.ncb_command = NCBASTAT;
        ncb.ncb_lana_num = liste.lana[i];
        // A "*" padded with blanks to NCBNAMSZ asks for the status of the local adapter.
        memcpy(ncb.ncb_callname, "*               ", NCBNAMSZ);
        memset(&cevap, 0, sizeof cevap);
        ncb.ncb_buffer = reinterpret_cast<UCHAR *>(&cevap);
        ncb.ncb_length = sizeof cevap;
        // 6 (incomplete): the adapter status is there, the name list is cut.
        const UCHAR kod = Netbios(&ncb);
        if (kod == NRC_GOODRET || kod == NRC_INCOMP)
            sonuc = macBicimle(cevap.durum.adapter_address);
        // A failed query leaves sonuc as it was, and the loop goes on to the next LANA.
        if (!sonuc.isEmpty() && sonuc != sifirAdres)
            break;
    }
    return sonuc;
}

QString DiskSeriNoAl(const QString &)
{
    // CoUninitialize below runs only when this call succeeded (S_FALSE included), so an earlier
    // COM setup of the thread in another mode is left untouched.
    HRESULT baslat = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    QString sonuc;
    IWbemLocator *bulucu = nullptr;
    IWbemServices *servis = nullptr;
    IEnumWbemClassObject *liste = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                   reinterpret_cast<void **>(&bulucu)))) {
        BSTR yol = SysAllocString(LR"(\\localhost\root\CIMV2)");
        if (SUCCEEDED(bulucu->ConnectServer(yol, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &servis))) {
            // Sets impersonation on the service proxy for the query; its result is not checked.
            CoSetProxyBlanket(servis, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                              RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
            BSTR dil = SysAllocString(L"WQL");
            // The query names PHYSICALDRIVE0 only, so at most one row is expected.
            BSTR sorgu = SysAllocString(
                LR"(SELECT SerialNumber FROM Win32_DiskDrive WHERE DeviceID="\\\\.\\PHYSICALDRIVE0")");
            if (SUCCEEDED(servis->ExecQuery(dil, sorgu, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                            &liste))) {
                IWbemClassObject *nesne = nullptr;
                ULONG gelen = 0;
                // Rows are pulled one at a time until Next reports anything but WBEM_S_NO_ERROR or
                // returns none.
                while (liste->Next(WBEM_INFINITE, 1, &nesne, &gelen) == WBEM_S_NO_ERROR && gelen) {
                    VARIANT deger;
                    VariantInit(&deger);
                    // A null or non-string SerialNumber leaves sonuc unchanged.
                    if (SUCCEEDED(nesne->Get(L"SerialNumber", 0, &deger, nullptr, nullptr)) && deger.vt == VT_BSTR)
                        sonuc = QString::fromWCharArray(deger.bstrVal).toUpper();  // the last one wins
                    VariantClear(&deger);
                    nesne->Release();
                }
                liste->Release();
            }
            SysFreeString(sorgu);
            SysFreeString(dil);
            // Each COM object and string is released inside the branch where it was obtained, so a
            // failure at any step frees only what exists.
            servis->Release();
        }
        SysFreeString(yol);
        bulucu->Release();
    }
    if (SUCCEEDED(baslat))
        CoUninitialize();
    return sonuc;
}

QString MacAdresiAl()
{
    // The forms without arguments pass an empty root, which the Windows versions ignore.
    return MacAdresiAl(QString());
}
QString DiskSeriNoAl()
{
    return DiskSeriNoAl(QString());
}
QString BilgisayarIdAl()
{
    return BilgisayarIdAl(QString());
}

#endif

}  // namespace orvel
