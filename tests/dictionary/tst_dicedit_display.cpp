// The dictionary editor in the real program on a real display, driven with
// xdotool as a person would: open, edit, save, close, reopen, and the window
// comes back where the file's header put it (no drift by the title bar); a
// real drag of a rule within the list moves it once. The notice on a
// malformed dictionary stands above its editor; a frame stored above the
// screen's top leaves the title bar on the screen, and one off every screen
// keeps its size. Tab reaches "新規" and Space pushes it; with the frame
// window in front Ctrl+S and Ctrl+W leave the editor behind it alone; an
// editor whose file has gone is named after its dictionary.

#include "support/Desktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using tv::test::activateWindow;
using tv::test::movePointer;
using tv::test::StartedProgram;
using tv::test::waitFor;
using tv::test::waitForNoWindow;
using tv::test::waitForTitle;
using tv::test::waitForWindow;
using tv::test::windowOrigin;
using tv::test::windowsNamed;
using tv::test::windowTitle;
using tv::test::xdotool;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Waits until the file holds the bytes.
bool fileBecomes(const QString& path, const QByteArray& bytes)
{
    return tv::test::waitFor([&] { return readAll(path) == bytes; }, 20000, tv::test::kDesktopPollMs);
}

// Where the window stands on the screen and its size, as the X server says.
QString placeOf(const QString& id)
{
    QStringList lines = xdotool({"getwindowgeometry", id}).split(QLatin1Char('\n'));
    if (!lines.isEmpty())
        lines.removeFirst(); // the window's id
    return lines.join(QLatin1Char('\n'));
}

// The program's windows from the bottom of the window manager's stack to its
// top, as decimal ids (as xdotool names them).
QList<qulonglong> stacking()
{
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!p.waitForFinished(20000))
        return {};
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QList<qulonglong> ids;
    const qsizetype hash = out.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return ids;
    for (const QString& id : out.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << id.trimmed().toULongLong(nullptr, 16);
    return ids;
}

// A window's place on the screen, its frame's title bar included: the
// window's own top left (where the X server has it: xdotool's position
// already counts the frame in) less what the window manager's frame adds
// above it and left of it.
QPoint framedTopLeft(const QString& id)
{
    const QPoint client = windowOrigin(id);
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    xprop.waitForFinished(20000);
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QStringList extents
        = QString::fromUtf8(xprop.readAllStandardOutput()).section(QLatin1Char('='), 1).split(QLatin1Char(','));
    if (extents.size() != 4)
        return QPoint(-1, -1); // not framed yet
    return QPoint(client.x() - extents.value(0).trimmed().toInt(), client.y() - extents.value(2).trimmed().toInt());
}

// The size of the window's client area, as the X server says.
QSize sizeOf(const QString& id)
{
    for (const QString& line : xdotool({"getwindowgeometry", id}).split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QStringLiteral("Geometry:"))) {
            const QStringList wh = t.mid(9).trimmed().split(QLatin1Char('x'));
            return QSize(wh.value(0).toInt(), wh.value(1).toInt());
        }
    }
    return {};
}

// Ends the program however the test ends.
struct Running {
    QProcess& p;
    ~Running()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
    }
};

// The real program with one dictionary, a.dict, its frame window, and the
// editor Ctrl+E opens there on that dictionary, the current one.
struct EditorOnScreen {
    StartedProgram program{QStringLiteral("tst_dicedit_display")};
    Running running{program.process};
    QString frame, editor;

    QString dict() const { return program.path(QStringLiteral("app/Dictionary/a.dict")); }
    // With the dictionary's bytes; the test has failed when the program or
    // the editor did not show.
    void open(const QByteArray& bytes)
    {
        QVERIFY(QDir().mkpath(program.path(QStringLiteral("app/Dictionary"))));
        writeAll(dict(), bytes);
        QVERIFY(program.start());
        frame = waitForWindow(QStringLiteral("^Tesvora$"));
        QVERIFY2(!frame.isEmpty(), "the program's frame window did not show");
        QVERIFY2(activateWindow(frame), "the frame window did not take the focus");
        // "選択中の辞書": the current dictionary is the only one, a.dict.
        xdotool({"key", "ctrl+e"});
        editor = waitForWindow(QStringLiteral("a.dict"));
        QVERIFY2(!editor.isEmpty(), "the editor did not open");
    }
};

} // namespace

class TestDicEditDisplay : public QObject {
    Q_OBJECT

private slots:
    void openEditSaveReopen()
    {
        const QByteArray header = "Tesvora Dictionary,200,150,600,420,UTF8\r";
        EditorOnScreen run;
        run.open(header + "K\tk\t--------\tc\r");
        if (QTest::currentTestFailed())
            return;
        const QString dict = run.dict();
        const QString frame = run.frame;
        const QString title = QStringLiteral("a.dict");
        QString editor = run.editor;
        QVERIFY2(activateWindow(editor), "the editor did not take the focus");
        const QString savedTitle = windowTitle(editor);
        // Unsaved changes mark the title.
        const QString changedTitle = savedTitle + QLatin1Char('*');
        const QString firstPlace = placeOf(editor);

        // "新規" (content 10, 40, 79 x 20, below the menu bar) adds a rule and
        // marks the window changed; the rule typed, Return moves on to the
        // replacement field.
        const QString menuBottom = QStringLiteral("75");
        xdotool({"mousemove", "--window", editor, "45", menuBottom});
        xdotool({"click", "1"});
        QVERIFY2(waitForTitle(editor, changedTitle), qPrintable(windowTitle(editor)));
        xdotool({"type", "--delay", "50", "abc"});
        xdotool({"key", "Return"});
        xdotool({"type", "--delay", "50", "xyz"});
        xdotool({"key", "ctrl+s"});
        const QByteArray saved = header + "K\tk\t--------\tc\rabc\txyz\t--------\t\r";
        QVERIFY2(fileBecomes(dict, saved), readAll(dict).constData());
        QVERIFY2(waitForTitle(editor, savedTitle), qPrintable(windowTitle(editor)));

        // Closed without a question (saved), then opened again from the menu.
        xdotool({"key", "ctrl+w"});
        QVERIFY(waitForNoWindow(title));
        QVERIFY2(activateWindow(frame), "the frame window did not take the focus");
        xdotool({"key", "ctrl+e"});
        editor = waitForWindow(title);
        QVERIFY2(!editor.isEmpty(), "the editor did not open again");
        QVERIFY2(activateWindow(editor), "the editor did not take the focus");
        QVERIFY2(tv::test::waitFor([&] { return placeOf(editor) == firstPlace; }, 20000, tv::test::kDesktopPollMs),
            qPrintable(placeOf(editor) + QStringLiteral("\ninstead of\n") + firstPlace));
        // Saving again writes the same frame: the window is where it was.
        // (The file goes first, so that the save shows; a file emptied by
        // another program would be a change the save asks about.)
        QVERIFY(QFile::remove(dict));
        xdotool({"key", "ctrl+s"});
        QVERIFY2(fileBecomes(dict, saved), readAll(dict).constData());

        // A real drag of the first rule below the last one moves it there,
        // once: pressed on the row, moved in steps, let go. Rows: the list's
        // top is 251 below the content's, its heading and rows each some 20
        // to 30 high, below a menu bar of some 20. Each step waits for the
        // pointer to stand there; the program takes them in order.
        const QPoint origin = windowOrigin(editor);
        const int x = 100;
        QVERIFY(movePointer(origin + QPoint(x, 305)));
        xdotool({"mousedown", "1"});
        for (int y : {310, 320, 335, 350, 365, 375, 380})
            QVERIFY(movePointer(origin + QPoint(x, y)));
        xdotool({"mouseup", "1"});
        // The move marks the window changed.
        QVERIFY2(waitForTitle(editor, changedTitle), "the drop moved no rule");
        xdotool({"key", "ctrl+s"});
        const QByteArray moved = header + "abc\txyz\t--------\t\rK\tk\t--------\tc\r";
        QVERIFY2(fileBecomes(dict, moved), readAll(dict).constData());

        run.program.process.terminate();
        QVERIFY(run.program.process.waitForFinished(20000));
    }

    // A dictionary with a line the reader cannot split: the notice on it
    // opens above the editor, over it and not over the frame window, where
    // it would block another window's menus unseen.
    void formatNoticeStandsAboveItsEditor()
    {
        EditorOnScreen run;
        run.open("a\tb\rjunk\r");
        if (QTest::currentTestFailed())
            return;
        const QString frame = run.frame, editor = run.editor;
        QString notice;
        QVERIFY2(waitFor([&] {
            QSet<QString> shown = windowsNamed(QStringLiteral("^Tesvora$"));
            shown.remove(frame);
            notice = shown.isEmpty() ? QString() : *shown.begin();
            return !notice.isEmpty();
        }),
            qPrintable(tv::test::shownWindows()));
        // Above the editor in the window manager's stack, and its transient.
        QList<qulonglong> stack;
        const bool above = waitFor(
            [&] {
                stack = stacking();
                const qsizetype n = stack.indexOf(notice.toULongLong());
                const qsizetype e = stack.indexOf(editor.toULongLong());
                return n >= 0 && e >= 0 && n > e;
            },
            10000);
        QString order;
        for (qulonglong id : stack)
            order += QString::number(id) + QLatin1Char(' ');
        QVERIFY2(above, qPrintable(QStringLiteral("notice %1, editor %2, stack %3").arg(notice, editor, order)));
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), notice, QStringLiteral("WM_TRANSIENT_FOR")});
        QVERIFY(xprop.waitForFinished(20000));
        const QString transient = QString::fromUtf8(xprop.readAllStandardOutput());
        QVERIFY2(transient.contains(QStringLiteral("0x") + QString::number(editor.toULongLong(), 16)),
            qPrintable(transient));
        run.program.process.terminate();
        QVERIFY(run.program.process.waitForFinished(20000));
    }

    // The first rule of a new dictionary, added with the keys alone: Tab
    // reaches "新規" (the fields and boxes are off without a rule), Space
    // pushes it, and the new rule's search text is typed and saved.
    void newRuleWithTheKeys()
    {
        EditorOnScreen run;
        run.open("Tesvora Dictionary,200,150,600,420,UTF8\r");
        if (QTest::currentTestFailed())
            return;
        const QString editor = run.editor;
        QVERIFY2(activateWindow(editor), "the editor did not take the focus");
        const QString savedTitle = windowTitle(editor);
        // The list and the button are all the Tab chain holds: within two
        // Tabs the button has the focus.
        bool added = false;
        for (int i = 0; i < 3 && !added; ++i) {
            xdotool({"key", "Tab"});
            xdotool({"key", "space"});
            added = waitForTitle(editor, savedTitle + QLatin1Char('*'), 3000);
        }
        QVERIFY2(added, "no rule was added");
        xdotool({"type", "--delay", "50", "abc"});
        xdotool({"key", "ctrl+s"});
        const QByteArray saved = "Tesvora Dictionary,200,150,600,420,UTF8\rabc\t\t--------\t\r";
        QVERIFY2(fileBecomes(run.dict(), saved), readAll(run.dict()).constData());
        run.program.process.terminate();
        QVERIFY(run.program.process.waitForFinished(20000));
    }

    // With the small frame window in front no window is: "保存" and
    // "閉じる" are off and their keys write nothing and close nothing of the
    // editor behind it.
    void frameWindowInFrontSavesNothing()
    {
        const QByteArray bytes = "Tesvora Dictionary,200,150,600,420,UTF8\rK\tk\t--------\tc\r";
        EditorOnScreen run;
        run.open(bytes);
        if (QTest::currentTestFailed())
            return;
        const QString editor = run.editor, frame = run.frame;
        QVERIFY2(activateWindow(editor), "the editor did not take the focus");
        const QString changedTitle = windowTitle(editor) + QLatin1Char('*');
        // An unsaved change: "新規" clicked (content 10, 40, below the menu bar).
        xdotool({"mousemove", "--window", editor, "45", "75"});
        xdotool({"click", "1"});
        QVERIFY2(waitForTitle(editor, changedTitle), qPrintable(windowTitle(editor)));
        QVERIFY2(activateWindow(frame), "the frame window did not take the focus");
        xdotool({"key", "ctrl+s"});
        xdotool({"key", "ctrl+w"});
        // "選択中の辞書" brings the editor forward: the keys before it have
        // been taken by then.
        xdotool({"key", "ctrl+e"});
        QVERIFY2(waitFor([&] { return xdotool({"getwindowfocus"}) == editor; }, 20000, tv::test::kDesktopPollMs),
            qPrintable(tv::test::shownWindows()));
        QCOMPARE(windowTitle(editor), changedTitle);
        QCOMPARE(readAll(run.dict()), bytes);
        QCOMPARE(windowsNamed(QStringLiteral("^Tesvora$")), QSet<QString>{frame});
        run.program.process.kill();
        QVERIFY(run.program.process.waitForFinished(20000));
    }

    // The dictionary's file gone before its editor opens: the editor is
    // named after it, not titled as the frame window is.
    void editorOfAVanishedFileIsNamed()
    {
        StartedProgram program{QStringLiteral("tst_dicedit_display")};
        Running running{program.process};
        QVERIFY(QDir().mkpath(program.path(QStringLiteral("app/Dictionary"))));
        const QString dict = program.path(QStringLiteral("app/Dictionary/a.dict"));
        writeAll(dict, "K\tk\t--------\t\r");
        QVERIFY(program.start());
        const QString frame = waitForWindow(QStringLiteral("^Tesvora$"));
        QVERIFY2(!frame.isEmpty(), "the program's frame window did not show");
        QVERIFY(QFile::remove(dict));
        QVERIFY2(activateWindow(frame), "the frame window did not take the focus");
        xdotool({"key", "ctrl+e"});
        const QString editor = waitForWindow(QStringLiteral("a\\.dict"));
        QVERIFY2(!editor.isEmpty(), qPrintable(tv::test::shownWindows()));
        QCOMPARE(windowTitle(editor), QStringLiteral("辞書 \"a.dict\" の編集"));
        QCOMPARE(windowsNamed(QStringLiteral("^Tesvora$")), QSet<QString>{frame});
        program.process.terminate();
        QVERIFY(program.process.waitForFinished(20000));
    }

    // A frame stored off every screen comes back at its size, whole on the
    // screen, its title bar too.
    void frameOffEveryScreenKeepsItsSize()
    {
        EditorOnScreen run;
        run.open("Tesvora Dictionary,-30000,-30000,573,502,UTF8\rK\tk\t--------\t\r");
        if (QTest::currentTestFailed())
            return;
        const QString editor = run.editor;
        QPoint place;
        QSize size;
        QVERIFY2(waitFor(
                     [&] {
                         place = framedTopLeft(editor);
                         size = sizeOf(editor);
                         return place.x() >= 0 && place.y() >= 0 && size.height() >= 502;
                     },
                     10000),
            qPrintable(QStringLiteral("the editor's frame stands at %1,%2, %3 x %4")
                           .arg(place.x())
                           .arg(place.y())
                           .arg(size.width())
                           .arg(size.height())));
        // The menu bar above the content: the window is that much higher.
        QCOMPARE(size.width(), 573);
        QVERIFY(size.height() < 502 + 60);
        run.program.process.terminate();
        QVERIFY(run.program.process.waitForFinished(20000));
    }

    // A frame stored above the screen's top (or left of its left edge) is
    // held to the screen: the title bar and the menus are in reach.
    void frameAboveTheScreenIsHeldToIt()
    {
        EditorOnScreen run;
        run.open("Tesvora Dictionary,-200,-300,600,420,UTF8\rK\tk\t--------\t\r");
        if (QTest::currentTestFailed())
            return;
        const QString editor = run.editor;
        QPoint place;
        QVERIFY2(waitFor(
                     [&] {
                         place = framedTopLeft(editor);
                         return place.x() >= 0 && place.y() >= 0;
                     },
                     10000),
            qPrintable(QStringLiteral("the editor's frame stands at %1,%2").arg(place.x()).arg(place.y())));
        run.program.process.terminate();
        QVERIFY(run.program.process.waitForFinished(20000));
    }
};

QTEST_GUILESS_MAIN(TestDicEditDisplay)
#include "tst_dicedit_display.moc"
