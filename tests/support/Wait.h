#pragma once
// Lets the event loop run until a condition holds; false after ms
// milliseconds (30 s unless told). A condition that asks another program
// (xdotool, gdbus) is asked every pollMs milliseconds.

#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <functional>

namespace tv::test {

inline bool waitFor(const std::function<bool()>& condition, int ms = 30000, int pollMs = 2)
{
    QElapsedTimer guard;
    guard.start();
    while (!condition()) {
        if (guard.elapsed() > ms)
            return false;
        QTest::qWait(pollMs);
    }
    return true;
}

// Lets the event loop deliver everything posted before the call: an effect
// put off to a later turn of the loop that has not come by then was never
// posted.
inline bool waitForPostedEvents(int ms = 30000)
{
    QObject marker;
    bool reached = false;
    QTimer::singleShot(0, &marker, [&reached] { reached = true; });
    return waitFor([&reached] { return reached; }, ms);
}

} // namespace tv::test
