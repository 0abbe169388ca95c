/*
 * Quotes the body's lines into one comma-separated text and sends it with a subject from the mail
 * dialog. sendClicked checks the two fields, disables the send button and runs the server calls on
 * a worker that holds shared copies of all it needs. The UI part shows the result, re-enables the
 * button and emits gonderimBitti. closeClicked refuses to close while the button is disabled, so
 * the dialog stays open during a send.
 */
#include "mail_dialog.h"

#include "client/common/background_task.h"
#include "client/common/client_context.h"
#include "client/common/message_dialog.h"
#include "client/remote/call_frames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace orvel {

QString VirgulluMetin(const QStringList &satirlar)
{
    QStringList parcalar;
    for (const QString &s : satirlar) {
        // Example: {"a", "b c", ""} gives a,"b c","" and the line x"y gives "x""y"; an empty line
        // becomes two double quotes.
        const bool tirnakli = s.isEmpty() || std::any_of(s.begin(), s.end(), [](QChar c) {
                                  return c == u' ' || c == u',' || c == u'"' || c.unicode() < 0x20;
                              });
        parcalar << (tirnakli ? u'"' + QString(s).replace(u'"', QStringLiteral("\"\"")) + u'"' : s);
    }
    return parcalar.join(u',');
}

MailDialog::MailDialog(QWidget *sahip, const ClientContext &ctx)
    : QDialog(sahip), con_(std::make_shared<const Connection>(ctx.bagc.Clone())), Bilgim(ctx.sbilgi)
{
    setObjectName(QStringLiteral("MailDialog"));
    setWindowTitle(QStringLiteral("Mail Gönder"));
    resize(620, 440);

    baslik = new QLineEdit(this);
    baslik->setObjectName(QStringLiteral("baslik"));
    konu = new QPlainTextEdit(this);
    konu->setObjectName(QStringLiteral("konu"));
    konu->setLineWrapMode(QPlainTextEdit::NoWrap);
    konu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    konu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sendButton = new QPushButton(QStringLiteral("Gönder"), this);
    sendButton->setObjectName(QStringLiteral("sendButton"));
    closeButton = new QPushButton(QStringLiteral("Kapat"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    for (QPushButton *b : {sendButton, closeButton}) {
        b->setAutoDefault(false);  // Enter in the subject must not send
        b->setMinimumSize(100, 32);
    }

    auto *alanlar = new QGridLayout;
    alanlar->addWidget(new QLabel(QStringLiteral("Konu:"), this), 0, 0);
    alanlar->addWidget(baslik, 0, 1);
    alanlar->addWidget(new QLabel(QStringLiteral("Mail:"), this), 1, 0, Qt::AlignTop);
    alanlar->addWidget(konu, 1, 1);
    alanlar->setRowStretch(1, 1);
    auto *alt = new QHBoxLayout;
    alt->addWidget(sendButton);
    alt->addStretch(1);
    alt->addWidget(closeButton);
    auto *duzen = new QVBoxLayout(this);
    duzen->addLayout(alanlar, 1);
    duzen->addLayout(alt);

    connect(sendButton, &QPushButton::clicked, this, &MailDialog::sendClicked);
    connect(closeButton, &QPushButton::clicked, this, &MailDialog::closeClicked);
    baslik->setFocus();
}

MailDialog::~MailDialog() = default;

QStringList MailDialog::satirlar() const
{
    // "a\nb\n" splits into {"a","b",""} and becomes {"a","b"}; an empty memo stays {""}, since a
    // single element is never dropped.
    QStringList s = konu->toPlainText().split(u'\n');
    if (s.size() > 1 && s.last().isEmpty())
        s.removeLast();
    return s;
}

void MailDialog::closeClicked()
{
    // The send button is disabled only while a send runs, so Close does nothing until the worker's
    // result has been shown.
    if (sendButton->isEnabled())
        reject();
}

void MailDialog::sendClicked()
{
    // The subject is checked before the body; whitespace-only text counts as empty, but the
    // untrimmed text is what is sent.
    if (baslik->text().trimmed().isEmpty()) {
        baslik->selectAll();
        baslik->setFocus();
        MesajGoster(QStringLiteral("Lütfen Başlık Giriniz !"), Uyari, DugmeTamam, 2);
        return;
    }
    if (konu->toPlainText().trimmed().isEmpty()) {
        konu->selectAll();
        konu->setFocus();
        MesajGoster(QStringLiteral("Lütfen Konu Giriniz !"), Uyari, DugmeTamam, 2);
        return;
    }
    sendButton->setEnabled(false);

    // The worker sees only copies: the dialog may be closed and freed while it runs.
    struct Sonuc {
        bool baglantiYok = false;
        // Starts as failure; it is cleared only when IsciCagrisi returns and reports that a
        // connection was there.
        bool hata = true;
    };
    auto sonuc = std::make_shared<Sonuc>();
    GorevBaslat(
        [sonuc, con = con_, idsi = Bilgim.BILGISAYARID(), baslikMetni = baslik->text(),
         govde = VirgulluMetin(satirlar())] {
            try {
                // IsciCagrisi's result is the no-connection flag; if the exception for missing
                // details leaves IsciCagrisi, the catch below marks the send as failed.
                sonuc->baglantiYok = IsciCagrisi(*con, [&](TServerMethods1Client &p) {
                    const std::optional<TMobilCariBilgisi> bilgi = p.MobilCariBilgisiGetir(0, idsi);
                    if (!bilgi)  // a mail without the sender's details is no mail to send
                        throw std::runtime_error("no customer details for this workstation");
                    const TMobilCariBilgisi &c = *bilgi;
                    p.MailGonserCariNormal(idsi, baslikMetni, c.CARIADI(), c.ADRES1(), c.ADRES2(), c.ILCE(), c.SEHIR(),
                                           c.TEL1(), c.FAX1(), c.VERGIDAIRESI(), c.VERGINO(), c.YETKILI(),
                                           c.KULLANICIADI(), c.SIFRE(), c.MAIL(), QString(), govde);
                });
                sonuc->hata = sonuc->baglantiYok;
            } catch (...) {
                sonuc->hata = true;
            }
        },
        [this, sonuc] {
            // A missing connection shows two boxes in turn, the connection error and then the send
            // error, since hata copies baglantiYok.
            if (sonuc->baglantiYok)
                MesajGoster(QString::fromUtf8(BaglantiKurulamiyorMetni), Hata, DugmeTamam, 2);
            if (sonuc->hata)
                MesajGoster(QStringLiteral("Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !"), Hata, DugmeTamam, 2);
            else
                MesajGoster(QStringLiteral("Mail Gönderildi !"), Bilgi, DugmeTamam, 2);
            // Re-enabled before the signal, so a receiver sees the dialog ready for another send.
            sendButton->setEnabled(true);
            emit gonderimBitti(sonuc->hata);
        },
        this);
}

}  // namespace orvel
