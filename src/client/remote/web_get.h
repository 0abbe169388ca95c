#pragma once
// Plain HTTP GET against the distributor's and the software maker's web hosts:
// the IP echo, the installer download and stock pictures. Blocking; call it
// from a worker thread.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace orvel {

struct WebIstekAyari {
    int baglantiZamanAsimiMs = 15000;
    int okumaZamanAsimiMs = 0;  // 0 = none; otherwise a stall of this long fails
    bool yonlendirmeIzle = true;
    QList<QByteArray> basliklar;  // "Name: value"
    // Asks for gzip/deflate through libcurl, which then decodes the answer.
    bool sikistirmaKabul = false;
    // Progress: received and total bytes (total 0 when unknown). Returning false aborts.
    std::function<bool(qint64 alinan, qint64 toplam)> ilerleme;
};

struct WebYanit {
    long durum = 0;
    QString icerikTuru;  // Content-Type, lower case
    QByteArray govde;
};

// Throws std::runtime_error with the transport error in Turkish (TasimaHataMetni).
WebYanit WebGet(const QString &adres, const WebIstekAyari &ayar = {});

}  // namespace orvel
