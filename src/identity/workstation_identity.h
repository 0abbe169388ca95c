#pragma once
// Workstation identity: who and where this workstation is. The computer id is
// what the server recognises the workstation by at the login.
//
// On Linux the disk serial and the adapter addresses come from sysfs; the
// overloads taking a sysfs root read a prepared tree instead of "/sys". On
// Windows they come from the management service and the adapter status, and the
// root is ignored.
#include <QString>

namespace orvel {

QString BilgisayarAdiAl();  // computer name, empty when the system cannot tell
QString KullaniciAdiAl();   // user name of this process, empty when unknown
QString IcIpAl();           // local IPv4 address in dotted form, "127.0.0.1" when none

// Adapter address as "AA-BB-CC-DD-EE-FF"; an all-zero address moves on to the
// next adapter. Empty when there is no adapter.
QString MacAdresiAl();
QString MacAdresiAl(const QString &sysKoku);

// Serial number of the first physical disk, upper case; empty when unknown.
QString DiskSeriNoAl();
QString DiskSeriNoAl(const QString &sysKoku);

// Disk serial, else adapter address, with every blank removed.
QString BilgisayarIdAl();
QString BilgisayarIdAl(const QString &sysKoku);

}  // namespace orvel
