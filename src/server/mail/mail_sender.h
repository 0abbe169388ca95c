#pragma once
// Delivers the outbox (`giden_posta`) over SMTP on a background thread. A message
// is marked sent only after the SMTP server accepted it; a failure keeps it queued
// with its error and the time of its next attempt, later each time, and a
// message the server refuses for good (5xx) is given up after a few attempts.
// Its state lives in the store, so a restart loses nothing and resends nothing.
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "server/store/db.h"

namespace orvel::server {

struct SmtpSettings {
    QString url;  // smtp://host:587 (STARTTLS required) or smtps://host:465
    QString user, password;
    bool insecure = false;                 // plain SMTP to a local relay, no TLS at all
    QString caFile;                        // PEM authorities to trust instead of the system's
    int permanentAttempts = 3;             // attempts before a refused (5xx) message is given up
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
    QString html;  // beside the plain text, for the mails the server writes itself
};
QByteArray composeMessage(const OutboxMessage &m, const QString &from);

// Whether a text may stand in an address header: plain ASCII local@domain.tld.
bool isMailAddress(const QString &s);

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
    bool stopping();
    void deliver(Db &db, const QString &from, const OutboxMessage &m, int &accepted);
    void markAccepted(Db &db);
    void recordFailure(Db &db, int sirano, const QString &error, bool permanent);
    DbLocation where_;
    SmtpSettings s_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    // Rows the SMTP server accepted but the store has not yet recorded as sent
    // (sirano: when accepted); only their marking is retried, never the send.
    // Used by the delivering thread only.
    std::map<int, QString> unmarked_;
};

// The queue for `orvel-server outbox`: one line per message, newest last.
QString outboxListing(Db &db);

}  // namespace orvel::server
