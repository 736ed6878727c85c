// The help window in the real program on a real display: the Help menu's
// "正規表現マニュアル" and "Tesvora マニュアル" open one window with the page
// chosen, and Cmd+W closes it.

#include "support/Desktop.h"

#include <QProcess>
#include <QTest>

using tv::test::activateWindow;
using tv::test::chooseFromLastMenu;
using tv::test::StartedProgram;
using tv::test::waitForNoWindow;
using tv::test::waitForWindow;
using tv::test::windowsNamed;
using tv::test::xdotool;

class TestHelpDisplay : public QObject {
    Q_OBJECT

private slots:
    void manualsOpenOneHelpWindow()
    {
        StartedProgram program(QStringLiteral("tst_help_display"));
        QVERIFY(program.start());
        QProcess& tesvora = program.process;
        const QString frame = waitForWindow(QStringLiteral("^Tesvora$"));
        QVERIFY2(!frame.isEmpty(), "the program's frame window did not show");

        // Help is the last menu; it ends with 正規表現マニュアル and
        // お試し検索パレット.
        const QString grep = chooseFromLastMenu(frame, 2, QStringLiteral("^正規表現マニュアル$"));
        QVERIFY(!grep.isEmpty());
        const QString help = chooseFromLastMenu(frame, 3, QStringLiteral("^Tesvora マニュアル$"));
        QVERIFY(!help.isEmpty());
        // The same window, now on the other page.
        QCOMPARE(help, grep);
        QVERIFY(windowsNamed(QStringLiteral("^正規表現マニュアル$")).isEmpty());
        QVERIFY2(activateWindow(help), "the help window did not take the focus");
        xdotool({"key", "ctrl+w"});
        QVERIFY(waitForNoWindow(QStringLiteral("^Tesvora マニュアル$")));
        QCOMPARE(tesvora.state(), QProcess::Running);

        tesvora.terminate();
        QVERIFY(tesvora.waitForFinished(20000));
        QCOMPARE(tesvora.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHelpDisplay)
#include "tst_help_display.moc"
