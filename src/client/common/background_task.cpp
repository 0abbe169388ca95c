/*
 * Runs work on a shared pool and carries results and exceptions back to the UI thread. GorevBaslat
 * captures the worker part's exception and queues the UI part and the rethrow onto the application
 * object; ArayuzdeCalistir goes the other way and blocks a worker while the UI thread runs a
 * function.
 */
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
        // Sixteen threads whatever the core count; idle threads are released after 60000 ms.
        h->setMaxThreadCount(16);
        h->setExpiryTimeout(60000);
        return h;
    }();
    return *havuz;
}

void GorevBaslat(std::function<void()> arka, std::function<void()> on, QObject *baglam)
{
    // The QPointer turns null when the context is destroyed; baglamli tells that apart from a call
    // without a context.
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
                // Raised after the UI part, from inside a delivered event, so notify shows it.
                if (hata)
                    std::rethrow_exception(hata);
            },
            Qt::QueuedConnection);
    });
}

void ArayuzdeCalistir(const std::function<void()> &is)
{
    auto *uygulama = QCoreApplication::instance();
    // Blocking from the UI thread on itself would deadlock, so the function runs directly.
    if (!uygulama || QThread::currentThread() == uygulama->thread()) {
        is();
        return;
    }
    std::exception_ptr hata;
    QMetaObject::invokeMethod(
        uygulama,
        [&] {
            // Caught on the UI thread and carried back, so it is raised in the waiting worker
            // rather than in the event loop.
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

}  // namespace orvel
