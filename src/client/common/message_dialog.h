#pragma once
// The shared message dialog and the plain message box. Both go through one
// replaceable presenter so that tests can answer prompts and read their texts.
// Safe to call from a worker thread: the request is handed to the UI thread and
// the worker waits for the answer.
#include <QString>
#include <functional>

class QMessageBox;

namespace orvel {

enum MesajTipi { Uyari = 0, Hata = 1, Bilgi = 2, Soru = 3 };

// Button set values and result codes of MesajGoster.
enum MesajDugme {
    DugmeEvet = 1,
    DugmeHayir = 2,
    DugmeTamam = 4,
    DugmeVazgec = 8,
    DugmeIptal = 16,
    DugmeTekrar = 32,
    DugmeAtla = 64,
    DugmeTumuneHayir = 256,
    DugmeTumuneEvet = 512,
    DugmeYardim = 1024
};
enum MesajSonuc {
    SonucTamam = 1,
    SonucVazgec = 2,
    SonucIptal = 3,
    SonucTekrar = 4,
    SonucAtla = 5,
    SonucEvet = 6,
    SonucHayir = 7
};

struct MesajIstegi {
    enum Bicim { Paylasilan, Duz, Standart, GenelHata };
    // shared dialog, plain OK box, the platform's standard box, or the general
    // error display's box (error icon, application title, OK)
    Bicim bicim = Paylasilan;
    QString metin;
    int tip = Uyari;  // MesajTipi (Standart: the box's icon kind)
    int dugmeler = DugmeTamam;
    int odak = 2;    // focus argument of MesajGoster
    QString baslik;  // Standart: a title of its own instead of the application's
};

using MesajSunucu = std::function<int(const MesajIstegi &)>;

// The shared dialog: Turkish title by kind, Turkish button captions, focus argument.
int MesajGoster(const QString &metin, int tip, int dugmeler, int odak, int yardim = 0);
// A plain message box with OK and no title of its own (the per-attempt connection errors).
void DuzMesaj(const QString &metin);
// The platform's standard box (warning, OK), used by the login's Enter-key checks.
void StandartUyari(const QString &metin);
// The platform's standard information box titled "Bilgi".
void StandartBilgi(const QString &metin);
// The general error display's box: the error's own text under the application title.
void GenelHataMesaji(const QString &metin);

// Point size of every message box's font.
constexpr int MesajFontBoyu = 15;

// Replaces the presenter; an empty function restores the real dialogs. Returns the old one.
MesajSunucu MesajSunucuAyarla(MesajSunucu sunucu);

// The real dialog, built for a request; exposed so that one test can drive it.
QMessageBox *MesajKutusuOlustur(const MesajIstegi &istek);

}  // namespace orvel
