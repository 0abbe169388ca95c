#pragma once
// Runs a piece of work on the first modal window of a type that opens, the way a
// user would answer it, so that a test can drive code that calls exec().
#include <QApplication>
#include <QTimer>
#include <functional>

namespace orvel::test {

// Runs `is` once on the first modal window of type T that opens while this
// lives; a window `is` leaves open is rejected.
template <class T>
class ModalBekleyici {
public:
    explicit ModalBekleyici(std::function<void(T &)> is) : is_(std::move(is))
    {
        zamanlayici_.setInterval(20);
        QObject::connect(&zamanlayici_, &QTimer::timeout, [this] {
            if (auto *p = qobject_cast<T *>(QApplication::activeModalWidget()); p && !calisti_) {
                calisti_ = true;
                zamanlayici_.stop();
                is_(*p);
                if (p->isVisible())
                    p->reject();
            }
        });
        zamanlayici_.start();
    }
    bool calisti() const { return calisti_; }

private:
    std::function<void(T &)> is_;
    QTimer zamanlayici_;
    bool calisti_ = false;
};

// The same, for a window that opens after the caller has returned: the watch
// lives as long as `baglam` or until the window came.
template <class W>
void modaldaCalistir(QObject *baglam, std::function<void(W &)> is)
{
    auto *zamanlayici = new QTimer(baglam);
    zamanlayici->setInterval(20);
    QObject::connect(zamanlayici, &QTimer::timeout, zamanlayici, [zamanlayici, is] {
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget())) {
            zamanlayici->stop();
            zamanlayici->deleteLater();
            is(*w);
            if (w->isVisible())
                w->reject();
        }
    });
    zamanlayici->start();
}

}  // namespace orvel::test
