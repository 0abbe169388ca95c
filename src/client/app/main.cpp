// Program entry: the application object (with the general error display), the
// look, the main window, the login, the start-up task, the message loop.
#include "client/common/endpoints.h"
#include "client/common/uygulama.h"
#include "client/shell/gorunum.h"
#include "client/shell/unit1.h"

int main(int argc, char **argv)
{
    orvel::Uygulama uygulama(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvel"));
    orvel::GorunumUygula(uygulama);

    orvel::TForm1 Form1(orvel::Endpoints::built());
    Form1.GirisYap();
    Form1.BaslangicGoreviBaslat();
    Form1.showMaximized();
    return uygulama.exec();
}
