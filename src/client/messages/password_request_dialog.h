#pragma once
// "Şifre Değiştirme İsteği": the company and user details, prefilled from the
// server, sent with the wanted password as a request to the distributor. Runs on
// the UI thread over the dialog's own connection.
#include "client/remote/connection.h"
#include "wire/session_objects.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvel {

struct ClientContext;

class PasswordRequestDialog : public QDialog {
    Q_OBJECT
public:
    PasswordRequestDialog(QWidget *sahip, const ClientContext &ctx);

    QLabel *lblid;  // "Bilgisayar ID: " + the workstation's identity
    QLineEdit *firmaadi, *adres1, *adres2, *ilce, *sehir, *telefon, *fax, *vd, *vn;
    QLineEdit *yetkili, *kullaniciadi, *sifre, *mail, *kargoambar;
    QPushButton *sendButton;
    QPushButton *closeButton;

    void sendClicked();

private:
    void BilgileriDoldur();

    Connection con;
    TSonucBilgisi Bilgim;
    QString _idsi;
};

}  // namespace orvel
