#include "application.h"

#include "message_dialog.h"
#include "program_exit.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <stdexcept>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace orvel {

void BellekAyarla()
{
#ifdef __GLIBC__
    // A fixed threshold: glibc would otherwise raise it to the size of the
    // largest block freed so far and serve the next large ones from its heaps.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // Qt's own Turkish texts for its standard dialogs and buttons.
    auto *qtCevirisi = new QTranslator(this);
    if (qtCevirisi->load(QStringLiteral("qtbase_tr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtCevirisi);
}

bool Application::notify(QObject *alici, QEvent *olay)
{
    try {
        return QApplication::notify(alici, olay);
    } catch (...) {
        GenelHataGoster(std::current_exception());
        return false;
    }
}

QString HataMetni(std::exception_ptr hata)
{
    try {
        std::rethrow_exception(hata);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Bilinmeyen hata");
    }
}

void GenelHataGoster(std::exception_ptr hata)
{
    if (!hata)
        return;
    try {
        std::rethrow_exception(hata);
    } catch (const ProgramExit &) {
        return;  // a test observed the program end; nothing went wrong
    } catch (...) {
    }
    GenelHataMesaji(HataMetni(hata));
}

}  // namespace orvel
