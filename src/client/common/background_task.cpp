#include "background_task.h"

#include "message_dialog.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

#include <exception>
#include <memory>

namespace orvel {

const char *const BaglantiKurulamiyorMetni = "Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!";

QThreadPool &GorevHavuzu()
{
    // Never destroyed: a worker may still wait on the network when the process
    // ends, and the process ends without clean-up.
    static QThreadPool *havuz = [] {
        auto *h = new QThreadPool;
        h->setMaxThreadCount(16);
        h->setExpiryTimeout(60000);
        return h;
    }();
    return *havuz;
}

void GorevBaslat(std::function<void()> arka, std::function<void()> on, QObject *baglam)
{
    QPointer<QObject> hedef(baglam);
    bool baglamli = baglam != nullptr;
    GorevHavuzu().start([arka = std::move(arka), on = std::move(on), hedef, baglamli]() mutable {
        std::exception_ptr hata;
        try {
            arka();
        } catch (...) {
            hata = std::current_exception();
        }
        // The application object lives for the whole run; the context may not.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [on = std::move(on), hedef, baglamli, hata] {
                if (on && (!baglamli || hedef))
                    on();
                if (hata)
                    std::rethrow_exception(hata);
            },
            Qt::QueuedConnection);
    });
}

void ArayuzdeCalistir(const std::function<void()> &is)
{
    auto *uygulama = QCoreApplication::instance();
    if (!uygulama || QThread::currentThread() == uygulama->thread()) {
        is();
        return;
    }
    std::exception_ptr hata;
    QMetaObject::invokeMethod(
        uygulama,
        [&] {
            try {
                is();
            } catch (...) {
                hata = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (hata)
        std::rethrow_exception(hata);
}

SayfaYukleyici::SayfaYukleyici(Parcalar parcalar, QObject *ebeveyn) : QObject(ebeveyn), parcalar_(std::move(parcalar))
{}

void SayfaYukleyici::Yukle(std::function<bool()> yukleyici, std::function<void()> sonra)
{
    Istek istek{std::move(yukleyici), std::move(sonra)};
    if (calisiyor_) {
        bekleyen_ = std::move(istek);
        return;
    }
    baslat(std::move(istek));
}

void SayfaYukleyici::baslat(Istek istek)
{
    calisiyor_ = true;
    if (parcalar_.mesgul)
        parcalar_.mesgul->show();
    if (parcalar_.denetim)
        parcalar_.denetim->setEnabled(false);
    if (parcalar_.ayir)
        parcalar_.ayir();

    auto hata = std::make_shared<bool>(false);
    GorevBaslat([hata, yukleyici = std::move(istek.yukleyici)] { *hata = yukleyici(); },
                [this, hata, sonra = std::move(istek.sonra)] {
                    if (parcalar_.bagla)
                        parcalar_.bagla();
                    if (parcalar_.denetim)
                        parcalar_.denetim->setEnabled(true);
                    // The page's own part may fail; the load still ends, so
                    // that the page loads again next time, and the error then
                    // goes to the general error display.
                    std::exception_ptr sonraHatasi;
                    try {
                        if (sonra)
                            sonra();
                    } catch (...) {
                        sonraHatasi = std::current_exception();
                    }
                    if (parcalar_.mesgul)
                        parcalar_.mesgul->hide();
                    calisiyor_ = false;
                    emit bitti(*hata);
                    if (*hata)
                        MesajGoster(QString::fromUtf8(BaglantiKurulamiyorMetni), Hata, DugmeTamam, 2);
                    if (bekleyen_.yukleyici && !calisiyor_)
                        baslat(std::exchange(bekleyen_, {}));
                    if (sonraHatasi)
                        std::rethrow_exception(sonraHatasi);
                },
                this);
}

}  // namespace orvel
