// Program entry: the application object (with the general error display), the
// look, the main window, the login, the start-up task, the message loop.
#include "client/common/endpoints.h"
#include "client/common/uygulama.h"
#include "client/messages/formistekyeniu.h"
#include "client/shell/girisformu.h"
#include "client/shell/gorunum.h"
#include "client/shell/unit1.h"

#include <QLocale>

int main(int argc, char **argv)
{
    orvel::WebMotoruHazirla();  // before the application object exists
    orvel::Uygulama uygulama(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvel"));
    // Numbers and dates follow the regional settings; a machine without any
    // (the C locale) gets the Turkish ones the dealers expect.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    orvel::GorunumUygula(uygulama);

    orvel::TForm1 Form1(orvel::Endpoints::built());
    Form1.GirisAdimiAyarla([](orvel::TForm1 &pencere) {
        // No owner: the login has its own task-bar entry while the main window is hidden.
        orvel::Tgirisform giris(nullptr, pencere.bagc, pencere.sbilgi, orvel::GirisOrtami::gercek());
        return giris.exec() == QDialog::Accepted;
    });
    Form1.GirisYap();
    Form1.BaslangicGoreviBaslat();
    Form1.showMaximized();
    return uygulama.exec();
}
