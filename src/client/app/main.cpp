// Program entry: the application object (with the general error display), the
// look, the main window, the login, the start-up task, the message loop.
#include "client/common/application.h"
#include "client/common/endpoints.h"
#include "client/messages/access_request_dialog.h"
#include "client/reps/customer_selection_dialog.h"
#include "client/shell/app_style.h"
#include "client/shell/login_dialog.h"
#include "client/shell/main_window.h"
#include "client/shell/notices.h"

#include <QLocale>

int main(int argc, char **argv)
{
    orvel::WebMotoruHazirla();  // before the application object exists
    orvel::Uygulama uygulama(argc, argv);
    // Numbers and dates follow the regional settings; a machine without any
    // (the C locale) gets the Turkish ones the dealers expect.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    orvel::GorunumUygula(uygulama);

    orvel::MainWindow mainWindow(orvel::Endpoints::built());
    mainWindow.GirisAdimiAyarla([](orvel::MainWindow &pencere) {
        // No owner: the login has its own task-bar entry while the main window is hidden.
        auto ortam = orvel::GirisOrtami::gercek();
        ortam.cariSec = [&pencere](QWidget *sahip, orvel::TSonucBilgisi &bilgi) {
            return orvel::CariSecimiGoster(sahip, pencere.bagc, bilgi, pencere.durumResimleri());
        };
        orvel::LoginDialog giris(nullptr, pencere.bagc, pencere.sbilgi, std::move(ortam));
        return giris.exec() == QDialog::Accepted;
    });
    mainWindow.GirisYap();
    orvel::BaslangicBildirimleriniEkle(mainWindow);
    mainWindow.BaslangicGoreviBaslat();
    mainWindow.showMaximized();
    return uygulama.exec();
}
