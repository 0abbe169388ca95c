#pragma once
// Background tasks: a worker part on a thread pool, then a UI part on the UI
// thread. An exception that escapes the worker part is raised again on the UI
// thread after the UI part has run, so that it reaches the general error display.
#include <QObject>
#include <QPointer>
#include <functional>

class QThreadPool;
class QWidget;

namespace orvel {

// The pool that runs worker parts. Sized for tasks that mostly wait on the
// network, not for the number of cores.
QThreadPool &GorevHavuzu();

// Starts a task. `on` runs on the UI thread when `arka` has finished (also when
// it threw). It is skipped when `baglam` was destroyed in the meantime; the
// worker's exception is still raised. Needs a running application object.
void GorevBaslat(std::function<void()> arka, std::function<void()> on = {}, QObject *baglam = nullptr);

// Hand-off from a worker: runs `is` on the UI thread and waits until it is done;
// on the UI thread it runs at once. An exception of `is` is raised in the caller.
void ArayuzdeCalistir(const std::function<void()> &is);

// The text shown when a page's connection cannot be opened.
extern const char *const BaglantiKurulamiyorMetni;

}  // namespace orvel
