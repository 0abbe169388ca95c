#pragma once
// Delivers the outbox (`giden_posta`) over SMTP on a background thread. A message
// is marked sent only after the SMTP server accepted it; a failure keeps it queued
// with its error and the time of its next attempt, later each time. Its state
// lives in the store, so a restart loses nothing and resends nothing.
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/store/db.h"

namespace orvel::server {

struct SmtpSettings {
    QString url;  // smtp://host:587 (STARTTLS when offered) or smtps://host:465
    QString user, password;
    QString from;                          // envelope and From:; empty: the setting firma_mail
    std::chrono::seconds retry{60};        // wait after the first failure, doubled each time
    std::chrono::seconds maxRetry{3600};   // longest wait between attempts
    std::chrono::milliseconds poll{1000};  // how often the queue is looked at
};

// One outbox row as a MIME message (UTF-8, encoded subject, base64 body).
struct OutboxMessage {
    int sirano = 0;
    QString tarih, tur, bilgisayarid, ip, alici;
    QStringList alanlar;  // baslik … kargoambar, wire order
    QString konu;
};
QByteArray composeMessage(const OutboxMessage &m, const QString &from);

// The lines of a comma-separated text, quotes undone.
QStringList commaTextLines(const QString &metin);

class MailSender {
public:
    MailSender(DbLocation where, SmtpSettings settings);
    ~MailSender();  // stops
    void start();
    void stop();

    // Tries every message that is due once; returns how many were accepted.
    int deliverDue(Db &db);

private:
    void run();
    DbLocation where_;
    SmtpSettings s_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

// The queue for `orvel-server outbox`: one line per message, newest last.
QString outboxListing(Db &db);
// The password a change request asks for, which its mail leaves out.
QString outboxRequestedPassword(Db &db, int sirano);

}  // namespace orvel::server
