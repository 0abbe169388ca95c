#include "client/account/collection_dialog.h"

#include "client/common/document_opener.h"
#include "client/common/folders.h"
#include "client/remote/call_frames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSaveFile>
#include <memory>

namespace orvel {

CollectionDialog::CollectionDialog(QWidget *owner, Baglanti &con_)
    : GridDialog(owner, QStringLiteral("Evrak Ayrıntı"), Buttons::ExportAndClose), con(con_)
{
    // The headers are the field names themselves.
    using C = GridColumn;
    grid->setColumns({
        C("Tarih"),
        C("Türü"),
        C("Cins"),
        C("Vade"),
        C("Tutar"),
        C("Açıklama"),
        C("EvrakNo").hidden(),
        C("Ref").hidden(),
        C("Saat").hidden(),
        C("Kur").hidden().fixed(),
        C("KurTL").hidden().fixed(),
        C("Döviz Tutar").hidden().fixed(),
    });
    setWidths(Widths::Fill);
    resize(900, 400);
    pdfButton = addButton(QStringLiteral("PDF Al"));
    pdfButton->setVisible(false);
    connect(pdfButton, &QPushButton::clicked, this, &CollectionDialog::PdfAl);
}

bool CollectionDialog::Getir(ClientContext &ctx, int idno)
{
    wire::Table satirlar;
    int no = 0;
    if (!ArayuzCagrisi(ctx.bagc, [&](TServerMethods1Client &p) {
            satirlar = p.Tahsilat(idno);
            no = p.SanalposSiranoVer(idno);
        }))
        return false;
    load(std::move(satirlar));
    setSirano(no);
    return true;
}

void CollectionDialog::setSirano(int no)
{
    sirano = no;
    pdfButton->setVisible(sirano > 0);
}

QString CollectionDialog::ReceiptPath() const
{
    return QDir(BelgelerKlasoru()).filePath(QStringLiteral("sanalposodeme%1.pdf").arg(sirano));
}

void CollectionDialog::PdfAl()
{
    const QString yol = ReceiptPath();
    // A receipt of an earlier attempt must never be opened for this one.
    if (QFile::exists(yol))
        QFile::remove(yol);

    QByteArray belge;
    qint64 boy = 0;
    DuzCagri(con, [&](TServerMethods1Client &p) {
        try {
            belge = p.SAnalPosPdfVer(sirano, boy);
        } catch (const std::exception &) {
            boy = 0;  // a failed download is not reported; nothing is written
        }
    });
    // Only a receipt that arrived whole, as announced, is saved; the temporary
    // file is renamed into place only when every byte was written.
    bool yazildi = false;
    if (boy > 0 && belge.size() == boy && QDir().mkpath(QFileInfo(yol).path())) {
        QSaveFile dosya(yol);
        yazildi = dosya.open(QIODevice::WriteOnly) && dosya.write(belge) == belge.size() && dosya.commit();
    }
    // Only what this attempt wrote is opened, also when an old file could not be removed.
    if (yazildi)
        BelgeyiAc(yol);
}

void TahsilatAyrintiGoster(QWidget *sahip, ClientContext &ctx, int idno)
{
    auto pencere = std::make_unique<CollectionDialog>(sahip, ctx.bagc);
    if (!pencere->Getir(ctx, idno))
        return;
    pencere->centreOverOwner();
    pencere->exec();
}

}  // namespace orvel
