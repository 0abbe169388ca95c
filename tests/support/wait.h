#pragma once
// Runs the event loop until a condition holds or the time is up.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <functional>

namespace orvel::test {

// True as soon as kosul() holds; false when it still does not after ms milliseconds.
inline bool bekle(const std::function<bool()> &kosul, int ms = 5000)
{
    QDeadlineTimer son(ms);
    while (!kosul()) {
        if (son.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace orvel::test
