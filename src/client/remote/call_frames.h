#pragma once
// The three frames every remote call of the client goes through. Nothing else
// opens or closes a connection.
//
//   worker part of a background task (the session record copied on the UI
//   thread before the task starts, captured by value):
//       const bool hata = IsciCagrisi(bagc, [&, kopya](TServerMethods1Client &p) {
//           tablo = p.SepetVer2(kopya.CARINO());
//       });
//   UI thread, the user's own action, on the main connection or on a copy:
//       ArayuzCagrisi(bagc, [&](TServerMethods1Client &p) { p.SepetSecimGuncelle(no, 1); });
//       ArayuzCagrisi(bagc.Clone(), ...);
//   a window that opens its connection once, without retries or messages:
//       DuzCagri(bagc.Clone(), [&](TServerMethods1Client &p) { ... });  // throws when it fails
#include "client/remote/connection.h"
#include "client/remote/server_proxy.h"

#include <utility>

namespace orvel {

// Closes a connection when the frame ends, also when the call raises.
class KapanisGuvencesi {
public:
    explicit KapanisGuvencesi(Connection &b) : b_(b) {}
    ~KapanisGuvencesi() { b_.Close(); }
    KapanisGuvencesi(const KapanisGuvencesi &) = delete;
    KapanisGuvencesi &operator=(const KapanisGuvencesi &) = delete;

private:
    Connection &b_;
};

// Worker frame: a clone of `bagc` opened with BaglantiAc(…, 0) (per-attempt
// messages unless `denemeler` is Gosterme, as for page loads; no final one), a
// proxy for `is`, the clone closed in every case. Returns true when the
// connection could not be opened (the task's failure flag); an error of the
// call itself propagates. A window that shows its own failure uses it on the
// UI thread as well.
template <class Is>
bool IsciCagrisi(const Connection &bagc, Is &&is, DenemeMesajlari denemeler = DenemeMesajlari::Goster)
{
    Connection klon = bagc.Clone();
    if (!BaglantiAc(klon, 0, denemeler))
        return true;
    KapanisGuvencesi kapanis(klon);
    TServerMethods1Client proxy(klon);
    is(proxy);
    return false;
}

// UI frame: `bagc` opened with BaglantiAc(…, 1) (the user has seen the
// messages when it fails), a proxy for `is`, `bagc` closed in every case.
// Returns whether the call was made; an error of the call propagates.
template <class Is>
bool ArayuzCagrisi(Connection &bagc, Is &&is)
{
    if (!BaglantiAc(bagc, 1))
        return false;
    KapanisGuvencesi kapanis(bagc);
    TServerMethods1Client proxy(bagc);
    is(proxy);
    return true;
}

// The UI frame on a private copy (`bagc.Clone()`).
template <class Is>
bool ArayuzCagrisi(Connection &&kopya, Is &&is)
{
    return ArayuzCagrisi(kopya, std::forward<Is>(is));
}

// Plain frame: one open without retries or messages of its own (its error
// propagates), a proxy for `is`, the connection closed in every case.
template <class Is>
void DuzCagri(Connection &bagc, Is &&is)
{
    bagc.Open();
    KapanisGuvencesi kapanis(bagc);
    TServerMethods1Client proxy(bagc);
    is(proxy);
}

template <class Is>
void DuzCagri(Connection &&kopya, Is &&is)
{
    DuzCagri(kopya, std::forward<Is>(is));
}

}  // namespace orvel
