// The real program on a real display: a workspace file given on the command
// line opens its window; a file is added through the add-file button and the
// real file dialog (its path typed in), the workspace saved with Ctrl+S, and
// the file compared byte for byte. Then a new workspace gets a dictionary
// through the real open dialog and its file through the real save dialog.

#include "support/Desktop.h"
#include "support/Files.h"
#include "support/Wait.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <string>

using tv::test::readFile;
using tv::test::writeFile;

using tv::test::activateWindow;
using tv::test::kDesktopPollMs;
using tv::test::waitFor;
using tv::test::waitForTitle;
using tv::test::waitForWindow;
using tv::test::windowsNamed;
using tv::test::windowTitle;
using tv::test::xdotool;

namespace {

// Answers the modal dialog that a click or a key opened over a window (the
// front window, not among those shown before): gives it the keys, types the path into
// its name field in place of what it held, and gives the window the keys
// again once the dialog has gone. What went wrong, or empty.
QString answerDialog(const QString& window, const QSet<QString>& before, const std::string& path)
{
    QString dialog;
    if (!waitFor(
            [&] {
                dialog = xdotool({"getactivewindow"});
                return !dialog.isEmpty() && !before.contains(dialog);
            },
            20000, kDesktopPollMs))
        return QStringLiteral("no dialog came to the front");
    if (!activateWindow(dialog))
        return QStringLiteral("the dialog did not take the focus");
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "--delay", "20", QString::fromStdString(path)});
    xdotool({"key", "Return"});
    if (!waitFor([&] { return !windowsNamed(".*").contains(dialog); }, 20000, kDesktopPollMs))
        return QStringLiteral("the dialog stayed:\n") + tv::test::shownWindows();
    if (!activateWindow(window))
        return QStringLiteral("the window did not take the focus again");
    return {};
}

void screenshot()
{
    QProcess::execute(
        QStringLiteral("import"), {"-window", "root", QStringLiteral(TV_BUILD_DIR) + "/tst_workspacedisplay.png"});
}

} // namespace

class TestWorkspaceDisplay : public QObject {
    Q_OBJECT

private slots:
    void workspacesBuiltThroughTheRealDialogsAreSaved()
    {
        QTemporaryDir dir(QStringLiteral(TV_BUILD_DIR) + QStringLiteral("/tst_workspacedisplay-XXXXXX"));
        QVERIFY(dir.isValid());
        const std::string root = dir.path().toStdString();
        QDir().mkpath(dir.path() + "/app/Dictionary");
        QDir().mkpath(dir.path() + "/config");
        QDir().mkpath(dir.path() + "/in");
        QVERIFY(QFile::copy(QStringLiteral(TV_PROGRAM), dir.path() + "/app/tesvora"));
        QFile(dir.path() + "/app/tesvora").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(root + "/app/Dictionary/a.dict", "");
        writeFile(root + "/in/t.txt", "x");
        const std::string work = root + "/job.work";
        writeFile(work, "Tesvora Workspace,100,120,490,200\ra.dict\t\r");

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + "/config");
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.path());
        program.start(dir.path() + "/app/tesvora", {QString::fromStdString(work)});
        QVERIFY(program.waitForStarted());

        const QString window = waitForWindow("ワークスペース \"job.work\"");
        QVERIFY2(!window.isEmpty(), "the workspace window did not show");
        QVERIFY2(activateWindow(window), "the workspace window did not take the focus");
        const QString title = windowTitle(window);
        // The add-file button: the fourth of the row, below the menu bar.
        QSet<QString> before = windowsNamed(".*");
        xdotool({"mousemove", "--window", window, "223", "48", "click", "1"});
        const std::string path = root + "/in/t.txt";
        QString failure = answerDialog(window, before, path);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The file listed marks the window changed: a key sent before then
        // would reach the program while it still waits for the dialog.
        QVERIFY2(waitForTitle(window, title + "*"), qPrintable(windowTitle(window)));
        xdotool({"key", "ctrl+s"});
        const std::string expected = "Tesvora Workspace,100,120,490,200\ra.dict\t\rt.txt\t" + path + "\r";
        const bool saved = waitFor([&] { return readFile(work) != "Tesvora Workspace,100,120,490,200\ra.dict\t\r"; });
        if (!saved || readFile(work) != expected)
            QProcess::execute(QStringLiteral("import"),
                {"-window", "root", QStringLiteral(TV_BUILD_DIR) + "/tst_workspacedisplay.png"});
        QVERIFY(saved);
        QCOMPARE(readFile(work), expected);

        // A new workspace: a dictionary through the real open dialog, then
        // the real save dialog names its file, and the window its title.
        xdotool({"key", "ctrl+alt+n"});
        const QString untitled = waitForWindow("新規ワークスペース 1");
        QVERIFY2(!untitled.isEmpty(), "the new workspace window did not show");
        QVERIFY2(activateWindow(untitled), "the new workspace window did not take the focus");
        const QString untitledTitle = windowTitle(untitled);
        before = windowsNamed(".*");
        xdotool({"mousemove", "--window", untitled, "137", "48", "click", "1"});
        failure = answerDialog(untitled, before, root + "/app/Dictionary/a.dict");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(waitForTitle(untitled, untitledTitle + "*"), qPrintable(windowTitle(untitled)));
        before = windowsNamed(".*");
        xdotool({"key", "ctrl+s"});
        const std::string second = root + "/second.work";
        failure = answerDialog(untitled, before, second);
        if (!failure.isEmpty())
            screenshot();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const bool written = waitFor([&] { return QFile::exists(QString::fromStdString(second)); });
        if (!written)
            QProcess::execute(QStringLiteral("import"),
                {"-window", "root", QStringLiteral(TV_BUILD_DIR) + "/tst_workspacedisplay.png"});
        QVERIFY(written);
        QVERIFY(!waitForWindow("ワークスペース \"second.work\"").isEmpty());
        const QString bytes = QString::fromStdString(readFile(second));
        QVERIFY2(QRegularExpression(QStringLiteral("\\ATesvora Workspace,-?[0-9]+,-?[0-9]+,490,200\ra\\.dict\t\r\\z"))
                     .match(bytes)
                     .hasMatch(),
            qPrintable(bytes));
        // Saved: the title has no mark, and the program quits without asking.
        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(readFile(work), expected);
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceDisplay)
#include "tst_workspacedisplay.moc"
