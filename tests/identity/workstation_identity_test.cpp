#include "identity/workstation_identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace orvel;

namespace {

// A sysfs tree built from path -> content; a content of "<dir>" makes a folder.
struct SahteSys {
    QTemporaryDir dizin;
    explicit SahteSys(const std::map<std::string, QByteArray> &dosyalar)
    {
        for (const auto &[yol, icerik] : dosyalar) {
            QString tam = dizin.path() + "/" + QString::fromStdString(yol);
            if (icerik == "<dir>") {
                QDir().mkpath(tam);
                continue;
            }
            QDir().mkpath(QFileInfo(tam).path());
            QFile f(tam);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(icerik);
        }
    }
    QString kok() const { return dizin.path(); }
};

QByteArray vpd(const QByteArray &seri)
{
    QByteArray s("\x00\x80\x00", 3);
    s.append(char(seri.size()));
    return s + seri;
}

struct Durum {
    const char *ad;
    std::map<std::string, QByteArray> dosyalar;
    QString disk, mac, id;
};

class KimlikTest : public ::testing::TestWithParam<Durum> {};

TEST_P(KimlikTest, SahteSysfstenOkur)
{
    const Durum &d = GetParam();
    SahteSys sys(d.dosyalar);
    EXPECT_EQ(DiskSeriNoAl(sys.kok()), d.disk);
    EXPECT_EQ(MacAdresiAl(sys.kok()), d.mac);
    EXPECT_EQ(BilgisayarIdAl(sys.kok()), d.id);
}

const std::map<std::string, QByteArray> ikiAdaptor = {
    {"class/net/lo/ifindex", "1\n"},
    {"class/net/lo/address", "00:00:00:00:00:00\n"},
    {"class/net/eth0/ifindex", "2\n"},
    {"class/net/eth0/address", "52:54:00:ab:cd:0f\n"},
};

std::map<std::string, QByteArray> ile(std::map<std::string, QByteArray> a, const std::map<std::string, QByteArray> &b)
{
    a.insert(b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Durumlar, KimlikTest,
    ::testing::Values(
        // Blanks before, inside and after the serial vanish from the id; letters go upper case.
        Durum{"bosluklu_seri",
              ile(ikiAdaptor, {{"block/sda/device/serial", "  ws-ab 12\tcd  \n"}, {"block/sda/removable", "0\n"}}),
              "WS-AB 12\tCD", "52-54-00-AB-CD-0F", "WS-AB12CD"},
        // No disk: the all-zero loopback adapter is skipped for the next one.
        Durum{"sifir_adaptor_atlanir", ikiAdaptor, "", "52-54-00-AB-CD-0F", "52-54-00-AB-CD-0F"},
        // Adapters go by their index, not by their name.
        Durum{"sira_indekse_gore",
              ile(ikiAdaptor, {{"class/net/a0/ifindex", "3\n"}, {"class/net/a0/address", "02:11:22:33:44:55\n"}}), "",
              "52-54-00-AB-CD-0F", "52-54-00-AB-CD-0F"},
        // Only zero addresses: the last one formed stands.
        Durum{"hepsi_sifir",
              {{"class/net/lo/ifindex", "1"},
               {"class/net/lo/address", "00:00:00:00:00:00"},
               {"class/net/dummy0/ifindex", "2"},
               {"class/net/dummy0/address", "00:00:00:00:00:00"}},
              "",
              "00-00-00-00-00-00",
              "00-00-00-00-00-00"},
        // Virtual and removable block devices are not the first physical disk.
        Durum{"sanal_diskler_atlanir",
              {{"block/loop0/serial", "LOOPSERIAL"},
               {"block/dm-0/serial", "DM"},
               {"block/sr0/device/serial", "CDROM"},
               {"block/sr0/removable", "1"},
               {"block/vda/device", "<dir>"},
               {"block/vda/serial", "virt 77"}},
              "VIRT 77",
              "",
              "VIRT77"},
        // SCSI disks report the serial in the unit serial number page.
        Durum{"vpd_sayfasi", {{"block/sdb/device/vpd_pg80", vpd("  s3r1al  ")}}, "S3R1AL", "", "S3R1AL"},
        // Disk present but without a serial: fall back to the adapter.
        Durum{"serisiz_disk", ile(ikiAdaptor, {{"block/sda/device", "<dir>"}}), "", "52-54-00-AB-CD-0F",
              "52-54-00-AB-CD-0F"},
        // Addresses that are not six bytes (tunnels, InfiniBand) are no adapter address.
        Durum{"gecersiz_adresler",
              {{"class/net/tun0/ifindex", "1"},
               {"class/net/tun0/address", ""},
               {"class/net/ib0/ifindex", "2"},
               {"class/net/ib0/address", "80:00:00:48:fe:80:00:00"}},
              "",
              "",
              ""},
        Durum{"bos_kok", {}, "", "", ""}),
    [](const auto &bilgi) { return std::string(bilgi.param.ad); });

TEST(Kimlik, IcIpNoktaliIPv4)
{
    static const QRegularExpression ipv4(R"(^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$)");
    auto m = ipv4.match(IcIpAl());
    ASSERT_TRUE(m.hasMatch()) << IcIpAl().toStdString();
    for (int i = 1; i <= 4; ++i)
        EXPECT_LE(m.captured(i).toInt(), 255);
}

}  // namespace
