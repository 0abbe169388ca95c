#pragma once
// "Mail Gönder": a dealer's free-text message to the distributor. The send runs
// on a worker over the dialog's own connection; the server adds the account's
// registered details, which the worker fetches first by the workstation's identity.
#include "wire/session_objects.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orvel {

class Connection;
struct ClientContext;

// Lines in comma-separated form: joined by commas; a line that is empty or holds
// a blank, a comma, a double quote or a control character is enclosed in double
// quotes with every inner double quote doubled.
QString VirgulluMetin(const QStringList &satirlar);

class MailDialog : public QDialog {
    Q_OBJECT
public:
    MailDialog(QWidget *sahip, const ClientContext &ctx);
    ~MailDialog() override;

    QLineEdit *baslik;     // "Konu:", the subject
    QPlainTextEdit *konu;  // "Mail:", the body
    QPushButton *sendButton;
    QPushButton *closeButton;

    void sendClicked();
    void closeClicked();

    // The body's lines as the memo holds them (a final line break opens no line).
    QStringList satirlar() const;

signals:
    void gonderimBitti(bool hata);  // after the result message

private:
    // A worker may still use it after the dialog has gone; it goes with the last user.
    std::shared_ptr<const Connection> con_;
    TSonucBilgisi Bilgim;
};

}  // namespace orvel
