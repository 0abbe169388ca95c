#pragma once
// The application object of a test binary, made on first use. It is never
// destroyed: tearing it down in exit handlers crashes Qt's input-device cleanup.
#include <QApplication>
#include <QByteArray>

namespace orvel::test {

template <class Uygulamasi = QApplication>
Uygulamasi &TestUygulamasi(const char *ad)
{
    static QByteArray programAdi(ad);
    static int argc = 1;
    static char *argv[] = {programAdi.data(), nullptr};
    static auto *u = new Uygulamasi(argc, argv);
    return *u;
}

}  // namespace orvel::test
