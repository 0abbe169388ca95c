#pragma once
// "Evrak Ayrıntı": the lines of one payment or collection document, and for a
// card payment its receipt ("PDF Al"), saved in the documents folder and opened
// with the desktop's viewer.
#include "client/common/client_context.h"
#include "client/pages/grid_dialog.h"

namespace orvel {

class CollectionDialog : public GridDialog {
    Q_OBJECT
public:
    // `con` is the connection the receipt is fetched on.
    CollectionDialog(QWidget *owner, Connection &con);

    // Loads the lines and the card payment number on the main connection;
    // false when it could not be opened (the user has seen why). A server
    // error propagates.
    bool Getir(ClientContext &ctx, int idno);
    // The card payment number of the document; "PDF Al" shows for one above 0.
    void setSirano(int sirano);

    // "PDF Al": the receipt is written whole to ReceiptPath() and opened, or
    // nothing is written and nothing opens. Only a failure to open the
    // connection propagates.
    void PdfAl();
    QString ReceiptPath() const;

    Connection &con;
    int sirano = 0;
    QPushButton *pdfButton = nullptr;  // "PDF Al"
};

// Opens the collection document of a statement row modally. No window opens
// when the connection fails; a server error reaches the general error display.
void TahsilatAyrintiGoster(QWidget *sahip, ClientContext &ctx, int idno);

}  // namespace orvel
