#pragma once
// Driving a real desktop from the tests that run on Xvfb with a window
// manager (support/with-display.sh): xdotool for keys, clicks and window
// look-ups (waiting with the event loop running: support/Wait.h).

#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tv::test {

// How often a wait asks the X server (or the bus) again.
constexpr int kDesktopPollMs = 50;

// Runs xdotool; what it printed, trimmed, or empty when it did not finish in
// time.
inline QString xdotool(const QStringList& args, int timeoutMs = 20000)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The visible windows whose title matches the pattern.
inline QSet<QString> windowsNamed(const QString& pattern)
{
    const QStringList ids
        = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QSet<QString>(ids.begin(), ids.end());
}

// The windows shown and their titles, one a line: what a failure names.
inline QString shownWindows()
{
    QString out;
    for (const QString& id : windowsNamed(QStringLiteral(".*")))
        out += id + QLatin1Char(' ') + xdotool({QStringLiteral("getwindowname"), id}) + QLatin1Char('\n');
    return out;
}

// The first visible window whose title matches the pattern, in xdotool's
// order, once one shows; empty when none has within ms.
inline QString waitForWindow(const QString& pattern, int ms = 20000)
{
    QString id;
    waitFor(
        [&] {
            id = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
                     .section(QLatin1Char('\n'), 0, 0);
            return !id.isEmpty();
        },
        ms, kDesktopPollMs);
    return id;
}

// Whether every visible window whose title matches the pattern has gone
// within ms.
inline bool waitForNoWindow(const QString& pattern, int ms = 20000)
{
    return waitFor([&] { return windowsNamed(pattern).isEmpty(); }, ms, kDesktopPollMs);
}

// A visible window that was not among those before (a menu, a dialog), once
// one shows; empty when none has within ms.
inline QString waitForNewWindow(const QSet<QString>& before, int ms = 20000)
{
    QString id;
    waitFor(
        [&] {
            for (const QString& shown : windowsNamed(QStringLiteral(".*")))
                if (!before.contains(shown))
                    id = shown;
            return !id.isEmpty();
        },
        ms, kDesktopPollMs);
    return id;
}

inline QString windowTitle(const QString& id)
{
    return xdotool({QStringLiteral("getwindowname"), id});
}

// Whether the window's title reads so within ms (a document window marks
// unsaved changes with a "*" at its end).
inline bool waitForTitle(const QString& id, const QString& title, int ms = 20000)
{
    return waitFor([&] { return windowTitle(id) == title; }, ms, kDesktopPollMs);
}

// Brings a window to the front and waits until it has the keyboard: a key
// sent in the moment between the window manager's activating a window and
// the program's taking the focus goes elsewhere. Once the X server gives a
// window the keys, they reach the program in the order they were sent, so
// the keys and clicks that follow need no wait between them.
inline bool activateWindow(const QString& id, int ms = 20000)
{
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
    return waitFor([&] { return xdotool({QStringLiteral("getwindowfocus")}) == id; }, ms, kDesktopPollMs);
}

// Answers a window with a key: activates it and gives it the key until the
// window has gone.
inline bool answerWithKey(const QString& id, const QString& key, int attempts = 5)
{
    for (int i = 0; i < attempts; ++i) {
        activateWindow(id);
        xdotool({QStringLiteral("key"), key});
        if (waitFor([&] { return !windowsNamed(QStringLiteral(".*")).contains(id); }, 3000, kDesktopPollMs))
            return true;
    }
    return false;
}

// Chooses an item of the last menu of a window's menu bar with the keys, as
// a person would: Alt enters the menu bar, Left wraps round to the last
// menu, Down opens it, and Up, fromEnd times, counts from its end. The
// window whose title matches the pattern once it shows, or empty after five
// tries; a try gone astray is shut with Escape.
inline QString chooseFromLastMenu(const QString& window, int fromEnd, const QString& pattern)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (activateWindow(window)) {
            const QSet<QString> before = windowsNamed(QStringLiteral(".*"));
            for (const char* key : {"alt", "Left", "Down"})
                xdotool({QStringLiteral("key"), QString::fromLatin1(key)});
            // The menu shows in a window of its own.
            if (!waitForNewWindow(before, 5000).isEmpty()) {
                for (int i = 0; i < fromEnd; ++i)
                    xdotool({QStringLiteral("key"), QStringLiteral("Up")});
                xdotool({QStringLiteral("key"), QStringLiteral("Return")});
                const QString chosen = waitForWindow(pattern, 5000);
                if (!chosen.isEmpty())
                    return chosen;
            }
        }
        for (int i = 0; i < 3; ++i)
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    }
    return {};
}

// Where the X server's pointer stands.
inline QPoint pointerPosition()
{
    static const QRegularExpression place(QStringLiteral("x:(-?\\d+) y:(-?\\d+)"));
    const QRegularExpressionMatch m = place.match(xdotool({QStringLiteral("getmouselocation")}));
    return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
}

// Moves the pointer to a point of the screen and waits until it stands
// there. (xdotool's own --sync waits for the pointer to move, and so waits
// out its whole time when the pointer already stands there.)
inline bool movePointer(QPoint to, int ms = 20000)
{
    if (pointerPosition() == to)
        return true;
    xdotool({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
    return waitFor([&] { return pointerPosition() == to; }, ms, kDesktopPollMs);
}

// A click where the user would click: the X server's pointer moved over the
// screen point `global` (waiting until it is there, never for a motion that
// does not come when it is there already), then the button. False when the
// pointer did not get there.
inline bool clickAt(QPoint global, int button = 1)
{
    if (!movePointer(global))
        return false;
    xdotool({QStringLiteral("click"), QString::number(button)});
    return true;
}

// The screen point of a window's top-left corner (inside the window
// manager's frame), where xdotool's "mousemove --window" counts from.
inline QPoint windowOrigin(const QString& id)
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    if (!p.waitForFinished(20000))
        return QPoint(-1, -1);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression x(QStringLiteral("Absolute upper-left X:\\s*(-?\\d+)"));
    static const QRegularExpression y(QStringLiteral("Absolute upper-left Y:\\s*(-?\\d+)"));
    const QRegularExpressionMatch mx = x.match(out), my = y.match(out);
    return mx.hasMatch() && my.hasMatch() ? QPoint(mx.captured(1).toInt(), my.captured(1).toInt()) : QPoint(-1, -1);
}

// Whether the window manager is up: once it has announced itself on the
// root window, frames, focus and resizes are its.
inline bool waitForWindowManager(int ms = 20000)
{
    return waitFor(
        [] {
            QProcess p;
            p.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            p.waitForFinished(5000);
            return p.readAllStandardOutput().contains("window id");
        },
        ms, kDesktopPollMs);
}

// Whether the real program answers a call on the session bus within ms. It
// serves the bus from its event loop, so an answer shows the loop running,
// modal dialogs and all; the call, an event ID the program does not know,
// changes nothing.
inline bool programAnswers(int ms = 20000)
{
    return waitFor(
        [] {
            QProcess p;
            p.start(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--timeout"), QStringLiteral("5"),
                    QStringLiteral("--dest"), QStringLiteral("org.tesvora.Tesvora"), QStringLiteral("--object-path"),
                    QStringLiteral("/org/tesvora/Tesvora"), QStringLiteral("--method"),
                    QStringLiteral("org.tesvora.Tesvora.HandleEvent"), QStringLiteral("Tv9x"), QStringLiteral("none"),
                    QString(), QString()});
            if (!p.waitForFinished(10000)) {
                p.kill();
                p.waitForFinished();
                return false;
            }
            return p.exitCode() == 0 && p.readAllStandardOutput().trimmed() == "(false,)";
        },
        ms, kDesktopPollMs);
}

#ifdef TV_PROGRAM
// The real program, copied into folders of its own (app/ with its
// "Dictionary", config/ for its preferences) and started there, as a user's
// copy would be.
struct StartedProgram {
    QTemporaryDir dir;
    QProcess process;

    explicit StartedProgram(const QString& testName)
        : dir(QStringLiteral(TV_BUILD_DIR "/") + testName + QStringLiteral("-XXXXXX"))
    {
    }
    QString path(const QString& relative) const { return dir.path() + QLatin1Char('/') + relative; }
    // Makes the folders, copies the program and starts it; true once it runs.
    bool start(const QStringList& arguments = {})
    {
        if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("app/Dictionary"))
            || !QDir(dir.path()).mkpath(QStringLiteral("config"))
            || !QFile::copy(QStringLiteral(TV_PROGRAM), path(QStringLiteral("app/tesvora"))))
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.start(path(QStringLiteral("app/tesvora")), arguments);
        return process.waitForStarted();
    }
};
#endif

} // namespace tv::test
