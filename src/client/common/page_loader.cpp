/*
 * Runs a page's load on a worker while the page's view is frozen, with at most one load per loader
 * at a time. Yukle starts the request through baslat, or parks it in bekleyen_ while calisiyor_ is
 * set, replacing any request parked before it. The UI part of each load undoes the preparation,
 * emits bitti, reports a failure and then starts the parked request.
 */
#include "page_loader.h"

#include "background_task.h"
#include "message_dialog.h"

#include <QWidget>

namespace orvel {

PageLoader::PageLoader(Parcalar parcalar, QObject *ebeveyn) : QObject(ebeveyn), parcalar_(std::move(parcalar)) {}

void PageLoader::Yukle(std::function<bool()> yukleyici, std::function<void()> sonra)
{
    Istek istek{std::move(yukleyici), std::move(sonra)};
    if (calisiyor_) {
        bekleyen_ = std::move(istek);
        return;
    }
    baslat(std::move(istek));
}

void PageLoader::baslat(Istek istek)
{
    calisiyor_ = true;
    if (parcalar_.mesgul)
        parcalar_.mesgul->show();
    if (parcalar_.denetim)
        parcalar_.denetim->setEnabled(false);
    if (parcalar_.ayir)
        parcalar_.ayir();

    // The worker part writes the failure flag here and the UI part reads it.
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
                    // A slot on bitti may call Yukle, and that load starts at once; this check
                    // then keeps the parked request waiting until that load ends.
                    if (bekleyen_.yukleyici && !calisiyor_)
                        baslat(std::exchange(bekleyen_, {}));
                    // Rethrown last, so the loader is already idle and any parked load has started
                    // before the error leaves.
                    if (sonraHatasi)
                        std::rethrow_exception(sonraHatasi);
                },
                this);
}

}  // namespace orvel
