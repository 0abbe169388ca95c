#pragma once
// "Giriş": the login dialog shown before the main window. It sets the endpoints,
// finds the public address and asks the server, with the typed name and
// password as credentials, for the account bound to this workstation; the
// server checks them and opens the session every later call carries.
#include "client/common/endpoints.h"
#include "wire/session_objects.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvel {

class Connection;
class BusyIndicator;

// What the login takes from its surroundings. The program builds it from the
// build-time endpoints and the real folders; tests build their own.
struct GirisOrtami {
    Endpoints uclar;
    QString ayarDosyasi;     // AyarKlasoru() + "ayar.ini"
    QString kurulumKlasoru;  // where an update's installer goes
    QString bilgisayarId;
    // Writes this workstation's own name, user, local address and id into a record.
    std::function<void(TSonucBilgisi &)> istasyonYaz;
    int ipDenemeSayisi = 5;  // the echo service is asked at most this often
    int ipBeklemeMs = 1000;  // between two attempts
    // Customer selection for staff (kinds 1 and 2); false ends the program.
    // Unset: the account the server answered is kept.
    std::function<bool(QWidget *sahip, TSonucBilgisi &)> cariSec;

    static GirisOrtami gercek();  // the shipped client's
};

// The public IPv4 address as the echo service reports it, trimmed; empty after
// the last failed attempt.
QString DisIpBul(const QString &ipAdresi, int denemeSayisi, int beklemeMs);

// What the user reads when no public address could be found.
QString DisIpYokMetni();

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(QWidget *owner, Connection &bagim, TSonucBilgisi &Bilgim, GirisOrtami ortam);

    QLineEdit *adi = nullptr;
    QLineEdit *sifre = nullptr;
    QCheckBox *benihatirla = nullptr;
    QPushButton *loginButton = nullptr;
    QPushButton *cancelButton = nullptr;
    BusyIndicator *busyIndicator = nullptr;
    QLabel *cardLabel = nullptr;

    void loginClicked();
    const QString &idsi() const { return idsi_; }

protected:
    bool eventFilter(QObject *nesne, QEvent *olay) override;
    void paintEvent(QPaintEvent *olay) override;

private:
    void prepare();
    void kurArayuz();
    void Devamet(const QString &ip);
    // The server's record, or why there is none.
    struct Yanit {
        std::optional<TSonucBilgisi> kayit;
        int durum = 0;  // the refusal's HTTP status (401, 429); 0: no answer at all
        QString metin;  // its text
    };
    Yanit KullaniciBilgisiAl();
    void Denetle();
    void basarisiz(const QString &metin, int tip);
    void mesgulGoster(bool goster);

    Connection &bagim_;
    TSonucBilgisi &Bilgim_;
    GirisOrtami ortam_;
    QString idsi_;
};

}  // namespace orvel
