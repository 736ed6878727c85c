// The real program on a real display, driven with xdotool: a workspace file
// that cannot be read, chosen in the real open dialog, gives its message and
// no window; the real save dialog of a new workspace starts in the
// application folder, even after a dialog that was in the dictionaries'.

#include "support/Desktop.h"
#include "support/Files.h"
#include "support/Wait.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <sys/stat.h>

using tv::test::answerWithKey;
using tv::test::shownWindows;
using tv::test::StartedProgram;
using tv::test::waitFor;
using tv::test::windowsNamed;
using tv::test::xdotool;

namespace {

// The one visible window of that title that is not among those, or empty.
QString newWindow(const QString& pattern, const QSet<QString>& before = {})
{
    for (const QString& id : windowsNamed(pattern))
        if (!before.contains(id))
            return id;
    return {};
}

// Gives a window a key until what it should bring shows: a key sent while
// the window manager is still handing the window the focus goes elsewhere.
QString keyFor(const QString& window, const QString& key, const QString& pattern, const QSet<QString>& before = {})
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        xdotool({"windowactivate", "--sync", window});
        xdotool({"key", key});
        QString shown;
        if (waitFor([&] { return !(shown = newWindow(pattern, before)).isEmpty(); }, 5000))
            return shown;
    }
    return {};
}

// Types a path into a file dialog and accepts it; true once the dialog has
// gone.
bool answerDialog(const QString& dialog, const QString& path)
{
    xdotool({"windowactivate", "--sync", dialog});
    xdotool({"key", "--clearmodifiers", "ctrl+a"});
    xdotool({"type", "--delay", "20", path});
    xdotool({"key", "Return"});
    return waitFor([&] { return !windowsNamed(QStringLiteral(".*")).contains(dialog); });
}

// Chooses "辞書を追加..." of the Workspace menu (the menu before the last,
// its item third from the end) with the keys; the window whose title matches
// the pattern once it shows, or empty after five tries.
QString addDictionaryThroughTheMenu(const QString& window, const QString& pattern)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (tv::test::activateWindow(window)) {
            const QSet<QString> before = windowsNamed(QStringLiteral(".*"));
            for (const char* key : {"alt", "Left", "Left", "Down"})
                xdotool({"key", key});
            if (!tv::test::waitForNewWindow(before, 5000).isEmpty()) {
                for (int i = 0; i < 3; ++i)
                    xdotool({"key", "Up"});
                xdotool({"key", "Return"});
                const QString chosen = tv::test::waitForWindow(pattern, 5000);
                if (!chosen.isEmpty())
                    return chosen;
            }
        }
        for (int i = 0; i < 3; ++i)
            xdotool({"key", "Escape"});
    }
    return {};
}

// Workspace windows, titled or untitled.
const QString kWorkspaces = QStringLiteral("^(新規)?ワークスペース ");

} // namespace

class TestWorkspaceDialogsDisplay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(tv::test::waitForWindowManager()); }

    // A pipe named like a workspace: the message, and after it no window;
    // the next new workspace is the first.
    void anUnreadableWorkspaceOpensNoWindow()
    {
        StartedProgram program(QStringLiteral("tst_workspacedialogs"));
        program.process.setWorkingDirectory(program.dir.path());
        QVERIFY(program.start());
        const QString pipe = program.path(QStringLiteral("pipe.work"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
        QString frame;
        QVERIFY(waitFor([&] { return !(frame = newWindow(QStringLiteral("^Tesvora$"))).isEmpty(); }));

        const QString open = keyFor(frame, QStringLiteral("ctrl+alt+o"), QStringLiteral("^開く$"));
        QVERIFY2(!open.isEmpty(), qPrintable(shownWindows()));
        QVERIFY(answerDialog(open, pipe));
        QString message;
        QVERIFY2(waitFor([&] { return !(message = newWindow(QStringLiteral("^Tesvora$"), {frame})).isEmpty(); }),
            qPrintable(shownWindows()));
        QVERIFY2(answerWithKey(message, QStringLiteral("Return")), qPrintable(shownWindows()));
        QVERIFY2(windowsNamed(kWorkspaces).isEmpty(), qPrintable(shownWindows()));

        QVERIFY(!keyFor(frame, QStringLiteral("ctrl+alt+n"), kWorkspaces).isEmpty());
        QVERIFY2(waitFor([&] {
            const QSet<QString> shown = windowsNamed(kWorkspaces);
            return shown.size() == 1
                && xdotool({"getwindowname", *shown.begin()}) == QStringLiteral("新規ワークスペース 1");
        }),
            qPrintable(shownWindows()));
        program.process.terminate();
        QVERIFY(program.process.waitForFinished(20000));
        QCOMPARE(program.process.exitCode(), 0);
    }

    // The new-dictionary dialog, which starts among the dictionaries, is
    // left with Escape; then a name alone typed into the workspace's save
    // dialog puts the file beside the program.
    void theSaveDialogStartsInTheApplicationFolder()
    {
        StartedProgram program(QStringLiteral("tst_workspacedialogs"));
        program.process.setWorkingDirectory(program.dir.path());
        QVERIFY(program.start());
        QString frame;
        QVERIFY(waitFor([&] { return !(frame = newWindow(QStringLiteral("^Tesvora$"))).isEmpty(); }));

        const QString dictionary = keyFor(frame, QStringLiteral("ctrl+n"), QStringLiteral("^名前を付けて保存"));
        QVERIFY2(!dictionary.isEmpty(), qPrintable(shownWindows()));
        QVERIFY2(answerWithKey(dictionary, QStringLiteral("Escape")), qPrintable(shownWindows()));

        const QString workspace = keyFor(frame, QStringLiteral("ctrl+alt+n"), QStringLiteral("^新規ワークスペース 1$"));
        QVERIFY2(!workspace.isEmpty(), qPrintable(shownWindows()));
        const QString save = keyFor(workspace, QStringLiteral("ctrl+s"), QStringLiteral("^名前を付けて保存"));
        QVERIFY2(!save.isEmpty(), qPrintable(shownWindows()));
        QVERIFY(answerDialog(save, QStringLiteral("mine.work")));
        const QString saved = program.path(QStringLiteral("app/mine.work"));
        QVERIFY2(waitFor([&] { return QFile::exists(saved); }),
            qPrintable(QStringLiteral("Dictionary: ")
                + QDir(program.path(QStringLiteral("app/Dictionary"))).entryList(QDir::Files).join(u' ')));
        QVERIFY(waitFor([] { return !windowsNamed(QStringLiteral("^ワークスペース \"mine.work\"$")).isEmpty(); }));
        QVERIFY(!QFile::exists(program.path(QStringLiteral("app/Dictionary/mine.work"))));
        program.process.terminate();
        QVERIFY(program.process.waitForFinished(20000));
        QCOMPARE(program.process.exitCode(), 0);
    }

    // The dialog of "辞書を追加..." opens among the dictionaries, where a name
    // alone finds one; a dictionary from another folder, which no pass would
    // find by its name, is refused at once with a message. The saved
    // workspace lists only the first.
    void theDictionaryDialogStartsAmongTheDictionaries()
    {
        StartedProgram program(QStringLiteral("tst_workspacedialogs"));
        program.process.setWorkingDirectory(program.dir.path());
        QVERIFY(QDir(program.dir.path()).mkpath(QStringLiteral("app/Dictionary")));
        QVERIFY(QDir(program.dir.path()).mkpath(QStringLiteral("elsewhere")));
        tv::test::writeFile(program.path(QStringLiteral("app/Dictionary/mine.dict")).toStdString(),
            "Tesvora Dictionary,10,10,400,300,UTF8\r");
        tv::test::writeFile(program.path(QStringLiteral("elsewhere/other.dict")).toStdString(),
            "Tesvora Dictionary,10,10,400,300,UTF8\r");
        QVERIFY(program.start());
        QString frame;
        QVERIFY(waitFor([&] { return !(frame = newWindow(QStringLiteral("^Tesvora$"))).isEmpty(); }));
        const QString workspace = keyFor(frame, QStringLiteral("ctrl+alt+n"), QStringLiteral("^新規ワークスペース 1$"));
        QVERIFY2(!workspace.isEmpty(), qPrintable(shownWindows()));

        QString open = addDictionaryThroughTheMenu(workspace, QStringLiteral("^開く$"));
        QVERIFY2(!open.isEmpty(), qPrintable(shownWindows()));
        QVERIFY(answerDialog(open, QStringLiteral("mine.dict")));
        open = addDictionaryThroughTheMenu(workspace, QStringLiteral("^開く$"));
        QVERIFY2(!open.isEmpty(), qPrintable(shownWindows()));
        QVERIFY(answerDialog(open, program.path(QStringLiteral("elsewhere/other.dict"))));
        QString message;
        QVERIFY2(waitFor([&] { return !(message = newWindow(QStringLiteral("^Tesvora$"), {frame})).isEmpty(); }),
            qPrintable(shownWindows()));
        QVERIFY2(answerWithKey(message, QStringLiteral("Return")), qPrintable(shownWindows()));

        const QString save = keyFor(workspace, QStringLiteral("ctrl+s"), QStringLiteral("^名前を付けて保存"));
        QVERIFY2(!save.isEmpty(), qPrintable(shownWindows()));
        QVERIFY(answerDialog(save, program.path(QStringLiteral("job.work"))));
        const std::string saved = program.path(QStringLiteral("job.work")).toStdString();
        QVERIFY(waitFor([&] { return QFile::exists(QString::fromStdString(saved)); }));
        const std::string content = tv::test::readFile(saved);
        QCOMPARE(QString::fromStdString(content.substr(content.find('\r') + 1)), QStringLiteral("mine.dict\t\r"));
        program.process.terminate();
        QVERIFY(program.process.waitForFinished(20000));
        QCOMPARE(program.process.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceDialogsDisplay)
#include "tst_workspacedialogs_display.moc"
