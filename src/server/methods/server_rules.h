#pragma once
// Server rules shared by the handlers: order states, who may act for which
// account, date texts. Money, line amounts, discounts, status codes and letter
// folding are in src/rules, shared with the client.
#include <QDateTime>
#include <QString>
#include <optional>

#include "rules/line_amounts.h"
#include "server/methods/call.h"

namespace orvel::server {

// Order states in the order of the status board.
enum SiparisDurumu { Alindi = 1, Onaylandi, Goruldu, ParcaliHazirlandi, Hazirlandi, SevkEdildi };
QString siparisDurumYazi(int durum);
// Who changes an order's state, as Kayıt names it: a back-office user, an ERP
// file, a command. `yazildi` is when the change was decided (a file's
// modification time; invalid or later than now: now); an order keeps the time
// and source of its last change. Only an administrator in the back office may
// move a state back.
struct DurumKaynagi {
    QString ad;
    QDateTime yazildi;
    bool geriAlabilir = false;
};
struct DurumKarari {
    enum Sonuc { Degisti, Ayni, Geri, Eski } sonuc = Ayni;
    int eskiDurum = 0;
    QString sonKaynak, sonTarih;  // of the order's last change, for Eski
};
// Sets an order's state and the seller's note, in the caller's transaction: the
// one rule behind the back office, the ERP's state files and the import
// command. Refuses an unknown order or state. Leaves the order as it is when
// nothing differs (Ayni), when the change was decided before the order's last
// change (Eski) or when it would move the state back (Geri); a change is
// written to Kayıt with its source.
DurumKarari siparisDurumuDegistir(Db &db, qint64 idno, int durum, const QString &saticiNotu,
                                  const DurumKaynagi &kaynak);

// One row of the audit log ("Kayıt"), in the caller's transaction.
void kayitYaz(Db &db, const QString &kim, const QString &islem, const QString &ayrinti);

// Refuses an account that does not exist (who may act for it is checked
// before the handler runs, see auth/scope.h).
void cariVarOlmali(Db &db, int carino);

// The settings of table `ayar`, read where they are used so that a change
// made in the back office needs no restart. A missing key reads as empty.
QString ayarOku(Db &db, const char *anahtar);
bool ayarAcik(Db &db, const char *anahtar);  // a switch: "1" is on
void ayarYaz(Db &db, const char *anahtar, const QString &deger);  // in the caller's transaction

QString bugun();  // "yyyy-MM-dd"
QString simdi();  // "yyyy-MM-dd hh:mm:ss.zzz"

}  // namespace orvel::server
