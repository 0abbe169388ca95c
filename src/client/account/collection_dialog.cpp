/*
 * Shows the lines of one collection document in a grid and, when the document has a card payment
 * number above 0, a "PDF Al" button that fetches that receipt on `con`. Getir fetches the lines
 * and the number in one call frame, then loads the grid and sets the number, which decides the
 * button. TahsilatAyrintiGoster runs Getir before the dialog is shown, so a failed fetch opens no
 * window.
 */
#include "client/account/collection_dialog.h"

#include "client/common/folders.h"
#include "client/remote/call_frames.h"
#include "client/remote/document_download.h"

#include <QDir>
#include <QPushButton>
#include <memory>

namespace orvel {

CollectionDialog::CollectionDialog(QWidget *owner, Connection &con_)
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
    grid->setFooterShown(true);  // on, as in the invoice window, though nothing is summed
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
    // Both requests share one frame: if it cannot be opened, nothing is loaded and the button
    // stays hidden.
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
    // For example, number 17 gives "sanalposodeme17.pdf" in the documents folder; fetching the
    // same number again targets the same file.
    return QDir(BelgelerKlasoru()).filePath(QStringLiteral("sanalposodeme%1.pdf").arg(sirano));
}

void CollectionDialog::PdfAl()
{
    // The lambda reads `sirano` when the download runs; `boy` is passed by reference to the server
    // call.
    BelgeIndirVeAc(con, ReceiptPath(),
                   [this](TServerMethods1Client &p, qint64 &boy) { return p.SAnalPosPdfVer(sirano, boy); });
}

void TahsilatAyrintiGoster(QWidget *sahip, ClientContext &ctx, int idno)
{
    // The unique_ptr destroys the dialog on both return paths.
    auto pencere = std::make_unique<CollectionDialog>(sahip, ctx.bagc);
    if (!pencere->Getir(ctx, idno))
        return;
    pencere->centreOverOwner();
    pencere->exec();
}

}  // namespace orvel
