/*
 * Checks, before a handler runs, that every argument of a remote call stays within what the caller
 * may act for. checkScope finds the method's row in a fixed table and refuses unknown methods,
 * wrong argument counts, and staff-only methods for everyone else. It then checks each argument by
 * its declared role. Account roles go through mayActFor, and records that belong to an account are
 * first looked up for their owner. Every failure throws Refusal 403.
 */
#include "server/auth/scope.h"

#include <QJsonObject>
#include <QSqlQuery>
#include <optional>


namespace orvel::server {

namespace {

Refusal forbidden(const QString &why)
{
    return Refusal(403, why);
}

constexpr Arg F = Arg::Free, R = Arg::Record;

// Appends trailing free arguments: args({R, F, F, A::OrderLine}, 3) gives seven roles.
std::vector<Arg> args(std::initializer_list<Arg> head, std::size_t freeAfter = 0)
{
    std::vector<Arg> v(head);
    v.insert(v.end(), freeAfter, F);
    return v;
}

// The owner of what a number names, or nothing when it names nothing.
std::optional<int> owner(Db &db, const char *sql, int id)
{
    QSqlQuery &q = db.run(sql, {id});
    std::optional<int> carino;
    if (q.next())
        carino = q.value(0).toInt();
    q.finish();
    return carino;
}

// Kind 2 passes for every account. Kind 1 needs a salesperson number and an account whose
// salesperson is the same one, so an account with no row fails. Every other kind passes only for
// its own nonzero account.
bool mayActFor(Db &db, const Kullanici &k, int carino)
{
    if (k.tip == 2)
        return true;
    if (k.tip == 1)
        return k.saticino != 0 && owner(db, "SELECT COALESCE(saticino, 0) FROM cari WHERE carino = ?", carino) == k.saticino;
    return carino != 0 && carino == k.carino;
}

void account(Db &db, const Kullanici &k, int carino)
{
    if (!mayActFor(db, k, carino))
        throw forbidden(QStringLiteral("Bu cari hesap için yetkiniz yok: %1").arg(carino));
}

// Something that belongs to an account: checked through its owner; a number
// that names nothing is left to the method, which answers as for a missing one.
void ownedBy(Db &db, const Kullanici &k, const char *ownerSql, int id)
{
    if (const auto carino = owner(db, ownerSql, id); carino && !mayActFor(db, k, *carino))
        throw forbidden(QStringLiteral("Bu kayıt için yetkiniz yok: %1").arg(id));
}

void record(Db &db, const Kullanici &k, const QJsonValue &v)
{
    const QJsonObject f = v.toObject().value(QLatin1String("fields")).toObject();
    // The session record must be an object whose fields.FSirano is the caller's own number. Its
    // FCARINO is put through the account check only when nonzero.
    if (!v.isObject() || f.value(QLatin1String("FSirano")).toInt() != k.sirano)
        throw forbidden(QStringLiteral("Oturum bilgisi bu oturumun kullanıcısına ait değil"));
    if (const int carino = f.value(QLatin1String("FCARINO")).toInt())
        account(db, k, carino);
}

void reportSeller(Db &db, const Kullanici &k, const QString &name)
{
    if (k.tip != 1)
        return;
    QSqlQuery &q = db.run("SELECT COALESCE(adi, '') FROM satici WHERE saticino = ?", {k.saticino});
    const QString own = q.next() ? q.value(0).toString() : QString();
    q.finish();
    // A salesperson may name himself by his login name or by the name in his salesperson row. An
    // empty salesperson name matches nothing but the login name.
    if (name != k.adi && (own.isEmpty() || name != own))
        throw forbidden(QStringLiteral("Rapor yalnız kendi müşterileriniz için alınabilir"));
}

void checkArg(Db &db, const Kullanici &k, Arg role, const std::vector<QJsonValue> &a, std::size_t i)
{
    // A non-numeric argument reads as 0, which a dealer can never own.
    const int n = a[i].isDouble() ? int(a[i].toDouble()) : 0;
    switch (role) {
    case Arg::Free: break;
    case Arg::Record: record(db, k, a[i]); break;
    case Arg::Account: account(db, k, n); break;
    case Arg::AccountOrAny:
        // 0 skips the check here and leaves the scope to the other argument, such as Order in
        // SiparisAyrintisi2.
        if (n != 0)
            account(db, k, n);
        break;
    case Arg::ReportAccount:
        if (n != 0)
            account(db, k, n);
        else if (!k.personel())
            throw forbidden(QStringLiteral("Tüm cariler için rapor alma yetkiniz yok"));
        break;
    case Arg::ReportSeller:
        // The seller name is narrowed only when the preceding account argument is 0 (every
        // account); when an account is given, the account check already applies.
        if (i > 0 && a[i - 1].toDouble() == 0)
            reportSeller(db, k, a[i].toString());
        break;
    case Arg::Order: ownedBy(db, k, "SELECT carino FROM siparis WHERE idno = ?", n); break;
    case Arg::BasketLine: ownedBy(db, k, "SELECT carino FROM sepet WHERE sirano = ?", n); break;
    case Arg::OrderLine:
        ownedBy(db, k, "SELECT o.carino FROM siparis_satir l JOIN siparis o ON o.idno = l.idno WHERE l.stokhar_no = ?",
                n);
        break;
    case Arg::Movement: ownedBy(db, k, "SELECT carino FROM cari_hareket WHERE idno = ?", n); break;
    case Arg::CardPayment:
        ownedBy(db, k, "SELECT h.carino FROM sanalpos p JOIN cari_hareket h ON h.idno = p.idno WHERE p.sirano = ?", n);
        break;
    case Arg::Workstation: {
        QSqlQuery &q = db.run("SELECT kullanici FROM istasyon WHERE bilgisayarid = ?", {a[i].toString()});
        // An id bound to no one passes; only an id bound to a different user number is refused.
        const bool another = q.next() && q.value(0).toInt() != k.sirano;
        q.finish();
        if (another)
            throw forbidden(QStringLiteral("Bu bilgisayar bu kullanıcıya bağlı değil"));
        break;
    }
    case Arg::Caller:
        if (n != k.sirano)
            throw forbidden(QStringLiteral("Başka bir kullanıcı adına işlem yapılamaz"));
        break;
    }
}

}  // namespace

const std::vector<MethodScope> &scopeTable()
{
    using A = Arg;
    // The table is built once, on first use. Each row's role count is the exact number of
    // arguments the method takes: MailGonserCari has 1 + 15 = 16.
    static const std::vector<MethodScope> table{
        {"AcilisEkranlarVer2", false, {}},
        {"AcilisReklamAdet", false, {}},
        {"AcilisREklamVer", false, {F}},
        // k, stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod [, fiyat, ind]
        {"BakiyeDegistir", false, args({R, F, F, A::OrderLine}, 3)},
        {"BakiyeDuzenle", false, args({R, F, F, A::OrderLine}, 3)},
        {"BakiyeFiyatDegistir", true, args({R, F, F, A::OrderLine}, 5)},
        {"BakiyelerVer2", false, {A::Account}},
        {"BalonGetir", false, {R}},
        {"BannerResimVer", false, {}},
        {"BannerResimVer2", false, {}},
        {"BannerResimVer3", false, {}},
        {"BuyukGetir", false, {A::Workstation}},
        {"CariAra", true, {R, F}},
        {"CariEkstreVer", false, {A::Account}},
        {"CariSepetVer", true, {R, F}},
        {"CariVadeGunGecmismiBul", false, {A::Account}},
        {"FaturaAltGetir", false, {A::Movement}},
        {"FaturaGetir", false, {A::Account, A::Movement}},
        {"KampanyaliVer2", false, {A::Account, F}},
        {"KargolarVer", false, {F}},
        {"KargoVer", false, {}},
        {"KayanYaziGetir", false, {}},
        // idsi, then the request's fifteen texts (and the subject)
        {"MailGonserCari", false, args({A::Workstation}, 15)},
        {"MailGonserCariNormal", false, args({A::Workstation}, 16)},
        {"MobilCariBilgisiGetir", false, {A::AccountOrAny, A::Workstation}},
        {"OncekiSiparisler", false, {A::Account}},
        {"RaporAlinanSiparisler", true, {R, F, F}},
        {"RaporEnCokSatilanStoklar", true, {R, F, F}},
        // raporno, bolum, idno, carino, saticiadi, tarih1, tarih2
        {"RaporGetir", false, {F, F, F, A::ReportAccount, A::ReportSeller, F, F}},
        {"ResimVer5", false, {F}},
        {"SAnalPosPdfVer", false, {A::CardPayment}},
        {"SanalposSiranoVer", false, {A::Movement}},
        // bilgim, carino, stokno, barkod, stokadi, miktar, kdv, fiyat, ind1, verenid, k|_sepetsirano, ind2..4
        {"SepetEkle2", false, args({R, A::Account, F, F, F, F, F, F, F, A::Caller}, 4)},
        {"SepetGuncelle2", false, args({R, A::Account, F, F, F, F, F, F, F, A::Caller, A::BasketLine}, 3)},
        {"SepetHepsiniSil", false, {R}},
        {"SepetSatirSil", false, {R, A::BasketLine, F}},
        {"SepetSayisi", true, {R}},
        {"SepetSecimGuncelle", false, {A::BasketLine, F}},
        {"SepetVer2", false, {A::Account}},
        {"SiparisAyrintisi2", false, {A::AccountOrAny, A::Order}},
        {"SiparisAytintisiDip", false, {A::AccountOrAny, A::Order}},
        // BB, _carino, _teslim, _kargo, _aciklama, _verenid, _kargoyeni
        {"SiparisKaydet", false, {R, A::Account, F, F, F, A::Caller, F}},
        {"StokAraGetirOrvelOto", false, {F, R}},
        {"StokHareketVer", false, {A::Account, F}},
        {"Tahsilat", false, {A::Movement}},
        {"TeslimVer", false, {}},
        {"TumSiparislerVer", false, {A::Account, F}},
        {"TusSonuclariVer", true, {R}},
        {"YenilerVer2", false, {A::Account}},
    };
    return table;
}

const MethodScope *findScope(std::string_view method)
{
    // Linear search by exact, case-sensitive name.
    for (const MethodScope &s : scopeTable())
        if (method == s.method)
            return &s;
    return nullptr;
}

void checkScope(Db &db, const Kullanici &caller, const wire::Method &method, const std::vector<QJsonValue> &a)
{
    const MethodScope *scope = findScope(method.name);
    if (!scope || scope->args.size() != a.size())  // a method nobody declared is nobody's
        throw forbidden(QStringLiteral("Bu işlem için yetkiniz yok"));
    // The staff-only rule is decided before any argument is checked, so it costs no store query.
    if (scope->staffOnly && !caller.personel())
        throw forbidden(QStringLiteral("Bu işlem için yetkiniz yok"));
    // Arguments are checked in order, and the first refusal ends the call.
    for (std::size_t i = 0; i < a.size(); ++i)
        checkArg(db, caller, scope->args[i], a, i);
}

}  // namespace orvel::server
