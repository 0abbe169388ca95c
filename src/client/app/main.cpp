// Program entry: the application object (with the general error display), the
// look, the main window, the login and start-up, the message loop.
#include "client/common/application.h"
#include "client/common/endpoints.h"
#include "client/messages/access_request_dialog.h"
#include "client/shell/app_style.h"
#include "client/shell/main_window.h"
#include "client/shell/startup.h"

#include <QLocale>

int main(int argc, char **argv)
{
    orvel::BellekAyarla();
    orvel::WebMotoruHazirla();  // before the application object exists
    orvel::Application uygulama(argc, argv);
    // Numbers and dates follow the regional settings; a machine without any
    // (the C locale) gets the Turkish ones the dealers expect.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    orvel::GorunumUygula(uygulama);

    orvel::MainWindow mainWindow(orvel::Endpoints::built());
    orvel::ProgramiAc(mainWindow, orvel::GirisOrtami::gercek());
    return uygulama.exec();
}
