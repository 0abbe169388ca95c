/*
 * Builds the request form, fills it while it is being constructed, and sends it from sendClicked.
 * The user and company names come from the session details; the address, phone and tax fields come
 * from one server call made in the constructor on the UI thread over the dialog's own cloned
 * connection. sendClicked checks the required fields in a fixed order, then sends every field in
 * one call and shows a confirmation only when that call reports success; the dialog stays open
 * either way.
 */
#include "password_request_dialog.h"

#include "client/common/client_context.h"
#include "client/common/message_dialog.h"
#include "client/remote/call_frames.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvel {

PasswordRequestDialog::PasswordRequestDialog(QWidget *sahip, const ClientContext &ctx)
    : QDialog(sahip), con(ctx.bagc.Clone()), Bilgim(ctx.sbilgi), _idsi(ctx.sbilgi.BILGISAYARID())
{
    setObjectName(QStringLiteral("PasswordRequestDialog"));
    resize(560, 480);

    // Each edit is parented to the dialog and named after the member it is stored in.
    auto edit = [this](const char *ad) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(ad));
        return e;
    };
    firmaadi = edit("firmaadi");
    adres1 = edit("adres1");
    adres2 = edit("adres2");
    ilce = edit("ilce");
    sehir = edit("sehir");
    telefon = edit("telefon");
    fax = edit("fax");
    vd = edit("vd");
    vn = edit("vn");
    yetkili = edit("yetkili");
    kullaniciadi = edit("kullaniciadi");
    sifre = edit("sifre");  // shown in plain: the user checks what he asks for
    mail = edit("mail");
    kargoambar = edit("kargoambar");

    // The identity is taken from the session details at construction and shown as text the mouse
    // can select.
    lblid = new QLabel(QStringLiteral("Bilgisayar ID: ") + _idsi, this);
    lblid->setObjectName(QStringLiteral("lblid"));
    lblid->setTextInteractionFlags(Qt::TextSelectableByMouse);  // so that the user can quote it
    QFont kalin = lblid->font();
    kalin.setBold(true);
    lblid->setFont(kalin);

    // Puts two edits side by side on one form row, as in "İlçe/Şehir:".
    auto yanYana = [](QLineEdit *sol, QLineEdit *sag) {
        auto *d = new QHBoxLayout;
        d->addWidget(sol);
        d->addWidget(sag);
        return d;
    };
    auto *firma = new QGroupBox(QStringLiteral("Firma Bilgileri"), this);
    auto *firmaDuzen = new QFormLayout(firma);
    firmaDuzen->addRow(QStringLiteral("Firma Adı:"), firmaadi);
    firmaDuzen->addRow(QStringLiteral("Adres:"), adres1);
    firmaDuzen->addRow(QStringLiteral("Adres2:"), adres2);
    firmaDuzen->addRow(QStringLiteral("İlçe/Şehir:"), yanYana(ilce, sehir));
    firmaDuzen->addRow(QStringLiteral("Telefon/Fax:"), yanYana(telefon, fax));
    firmaDuzen->addRow(QStringLiteral("Vergi Dairesi / No:"), yanYana(vd, vn));
    auto *kullanici = new QGroupBox(QStringLiteral("Kullanıcı Bilgileri"), this);
    auto *kullaniciDuzen = new QFormLayout(kullanici);
    kullaniciDuzen->addRow(QStringLiteral("Yetkili:"), yetkili);
    kullaniciDuzen->addRow(QStringLiteral("Kullanıcı Adı:"), kullaniciadi);
    kullaniciDuzen->addRow(QStringLiteral("Şifre:"), sifre);
    kullaniciDuzen->addRow(QStringLiteral("Mail:"), mail);
    kullaniciDuzen->addRow(QStringLiteral("Kargo Ambar:"), kargoambar);
    for (QFormLayout *f : {firmaDuzen, kullaniciDuzen})
        f->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    sendButton = new QPushButton(QStringLiteral("Gönder"), this);
    sendButton->setObjectName(QStringLiteral("sendButton"));
    closeButton = new QPushButton(QStringLiteral("Kapat"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    for (QPushButton *b : {sendButton, closeButton}) {
        b->setAutoDefault(false);
        b->setMinimumSize(100, 32);
    }
    auto *alt = new QHBoxLayout;
    alt->addWidget(sendButton);
    alt->addStretch(1);
    alt->addWidget(closeButton);

    auto *duzen = new QVBoxLayout(this);
    duzen->addWidget(lblid);
    duzen->addWidget(firma);
    duzen->addWidget(kullanici);
    duzen->addStretch(1);
    duzen->addLayout(alt);

    connect(sendButton, &QPushButton::clicked, this, &PasswordRequestDialog::sendClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // The names are set before BilgileriDoldur, which does not touch them; that call only adds the
    // address, phone and tax fields.
    kullaniciadi->setText(Bilgim.ADI());
    firmaadi->setText(Bilgim.CariAdi());
    BilgileriDoldur();
    setWindowTitle(QStringLiteral("Şifre Değiştirme İsteği"));
}

void PasswordRequestDialog::BilgileriDoldur()
{
    std::optional<TMobilCariBilgisi> c;
    // Blocks the UI thread until the server answers; if c is still empty afterwards, the address,
    // phone and tax fields stay blank and only the two names are filled.
    ArayuzCagrisi(con, [&](TServerMethods1Client &p) { c = p.MobilCariBilgisiGetir(0, _idsi); });
    if (!c)
        return;
    adres1->setText(c->ADRES1());
    adres2->setText(c->ADRES2());
    ilce->setText(c->ILCE());
    sehir->setText(c->SEHIR());
    telefon->setText(c->TEL1());
    fax->setText(c->FAX1());
    vd->setText(c->VERGIDAIRESI());
    vn->setText(c->VERGINO());
}

void PasswordRequestDialog::sendClicked()
{
    // Required fields in checking order; the first empty one is selected and focused, and its
    // message ends the send. adres2, fax, vd, vn and kargoambar may stay empty.
    const struct {
        QLineEdit *edit;
        const char *mesaj;
    } zorunlu[] = {
        {firmaadi, "Firma Adı boş olamaz !"},
        {adres1, "Adres boş olamaz !"},
        {ilce, "İlçe Adı boş olamaz !"},
        {sehir, "Şehir Adı boş olamaz !"},
        {telefon, "Telefon  boş olamaz !"},
        {yetkili, "Yetkili  boş olamaz !"},
        {kullaniciadi, "Kullanıcı  boş olamaz !"},
        {sifre, "Şifre  boş olamaz !"},
        {mail, "Mail  boş olamaz !"},
    };
    // A field holding only blanks counts as empty, while a filled field is sent untrimmed.
    for (const auto &z : zorunlu)
        if (z.edit->text().trimmed().isEmpty()) {
            z.edit->selectAll();
            z.edit->setFocus();
            MesajGoster(QString::fromUtf8(z.mesaj), Uyari, DugmeTamam, 2);
            return;
        }

    // The subject is fixed; every field, required or optional, goes to the server as typed.
    const bool gonderildi = ArayuzCagrisi(con, [&](TServerMethods1Client &p) {
        p.MailGonserCari(_idsi, QStringLiteral("Şifre Değiştirme İsteği"), firmaadi->text(), adres1->text(),
                         adres2->text(), ilce->text(), sehir->text(), telefon->text(), fax->text(), vd->text(),
                         vn->text(), yetkili->text(), kullaniciadi->text(), sifre->text(), mail->text(),
                         kargoambar->text());
    });
    // Only a successful call shows the confirmation here; the form keeps its contents in either
    // case.
    if (gonderildi)
        MesajGoster(QStringLiteral("İsteğiniz Gönderildi!"), Bilgi, DugmeTamam, 2);
}

}  // namespace orvel
