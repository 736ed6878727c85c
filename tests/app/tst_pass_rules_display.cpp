// The confirmation window in the real program on a real display, through
// rules of every kind: a rule that asks opens it expanded, the rules after it
// that cannot match and ask nothing (set up together) bring it back to its
// compact form, and a rule whose script is missing shows its notice over it.
// Ctrl+. with the notice closed ends the pass. The keys answer a question:
// Return and Enter push "置換" from the proposal and every control but a
// button (a focused button takes them), Esc is "次を検索", Shift+Return puts
// a line break into the proposal, Tab moves on.

#include "support/Desktop.h"
#include "support/Files.h"
#include "support/Wait.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using tv::test::activateWindow;
using tv::test::StartedProgram;
using tv::test::waitFor;
using tv::test::windowsNamed;
using tv::test::writeFile;
using tv::test::xdotool;

namespace {

// Thirty CR-ended lines: outputs into `out`, no result notice, the
// dictionary "rules.dict", the default mode.
std::string preferences(const std::string& out)
{
    return tv::test::preferencesText({"TEXT,ttro", "txt,text,html,htm", "[fixed]", "ttxt", "absolutepath", out + "/",
        "both", "both", "none", "rules.dict", "", ""});
}

// The height of a window's client area, or -1.
int heightOf(const QString& id)
{
    const QString geometry = xdotool({QStringLiteral("getwindowgeometry"), id});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry);
    return m.hasMatch() ? m.captured(2).toInt() : -1;
}

// The confirmation window once it has grown to ask about a match, or empty.
QString askingWindow()
{
    QString pass;
    waitFor([&] {
        const QSet<QString> found = windowsNamed(QStringLiteral("校正中"));
        pass = found.isEmpty() ? QString() : *found.begin();
        return !pass.isEmpty() && heightOf(pass) > 121;
    });
    return heightOf(pass) > 121 ? pass : QString();
}

// The bytes of a file, or empty when there is none.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPassRulesDisplay : public QObject {
    Q_OBJECT

private slots:
    void compactAgainAfterTheRuleThatAsked()
    {
        StartedProgram program(QStringLiteral("tst_pass_rules_display"));
        QVERIFY(QDir(program.dir.path()).mkpath(QStringLiteral("out")));
        QVERIFY(QDir(program.dir.path()).mkpath(QStringLiteral("config")));
        writeFile(program.path(QStringLiteral("config/Tesvora Prefs")).toStdString(),
            preferences(program.path(QStringLiteral("out")).toStdString()));
        // Asks about its match; five that cannot match; a missing script.
        std::string rules = "Tesvora Dictionary,10,10,400,300,UTF8\r出来る\tできる\t--*-----\t\r";
        for (int i = 1; i <= 5; ++i)
            rules += "無い語" + std::to_string(i) + "\t語\t--------\t\r";
        rules += "明日\tmissing.sh\t---*----\t\r";
        QVERIFY(QDir(program.dir.path()).mkpath(QStringLiteral("app/Dictionary")));
        writeFile(program.path(QStringLiteral("app/Dictionary/rules.dict")).toStdString(), rules);
        writeFile(program.path(QStringLiteral("memo.txt")).toStdString(), "明日は出来る。\n");
        QVERIFY(program.start({program.path(QStringLiteral("memo.txt"))}));
        QProcess& tesvora = program.process;

        // The question: the window expanded.
        const QString pass = askingWindow();
        QVERIFY2(!pass.isEmpty(), qPrintable(tv::test::shownWindows()));
        const QSet<QString> before = windowsNamed(QStringLiteral("^Tesvora$"));
        // Esc skips the match; the pass goes on to the missing script.
        QString notice;
        for (int attempt = 0; attempt < 5 && notice.isEmpty(); ++attempt) {
            activateWindow(pass);
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            waitFor(
                [&] {
                    for (const QString& id : windowsNamed(QStringLiteral("^Tesvora$")))
                        if (!before.contains(id))
                            notice = id;
                    return !notice.isEmpty();
                },
                3000);
        }
        QVERIFY2(!notice.isEmpty(), qPrintable(tv::test::shownWindows()));
        QCOMPARE(heightOf(pass), 121);

        // Ctrl+. then the notice's OK ends the pass; a lost chord brings the
        // notice back for the same rule, and it is given again.
        bool ended = false;
        for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
            activateWindow(notice);
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+period")});
            tv::test::answerWithKey(notice, QStringLiteral("Return"));
            ended = waitFor([] { return windowsNamed(QStringLiteral("校正")).isEmpty(); }, 3000);
            if (!ended) {
                notice.clear();
                waitFor([&] {
                    for (const QString& id : windowsNamed(QStringLiteral("^Tesvora$")))
                        if (!before.contains(id))
                            notice = id;
                    return !notice.isEmpty();
                });
            }
        }
        QVERIFY2(ended, qPrintable(tv::test::shownWindows()));
        QCOMPARE(tesvora.state(), QProcess::Running);
        QVERIFY(QDir(program.path(QStringLiteral("out"))).isEmpty());

        tesvora.terminate();
        QVERIFY(tesvora.waitForFinished(20000));
        QCOMPARE(tesvora.exitCode(), 0);
    }

    void keysAnswerTheQuestion_data()
    {
        // What is typed into the window (xdotool's key names; "type:" types
        // the text after it), from the proposal "ことを", all of it
        // selected; the output, or nothing when the match was skipped.
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QByteArray>("output");
        const QByteArray replaced = "これは変なことをしたという話です。\n";
        QTest::newRow("Return") << QStringList{"Return"} << replaced;
        QTest::newRow("the keypad's Enter") << QStringList{"KP_Enter"} << replaced;
        QTest::newRow("Shift+Return, a line break in the proposal") << QStringList{
            "ctrl+End", "shift+Return", "type:x", "Return"} << QByteArray("これは変なことを\nxしたという話です。\n");
        QTest::newRow("Tab to the text, Return") << QStringList{"Tab", "Return"} << replaced;
        QTest::newRow("Shift+Tab to the check box, Return") << QStringList{"shift+Tab", "Return"} << replaced;
        QTest::newRow("Shift+Tab twice to 次を検索, Return")
            << QStringList{"shift+Tab", "shift+Tab", "Return"} << QByteArray();
        QTest::newRow("Shift+Tab three times to 置換, Space")
            << QStringList{"shift+Tab", "shift+Tab", "shift+Tab", "space"} << replaced;
        QTest::newRow("Esc") << QStringList{"Escape"} << QByteArray();
    }

    void keysAnswerTheQuestion()
    {
        QFETCH(QStringList, keys);
        QFETCH(QByteArray, output);
        StartedProgram program(QStringLiteral("tst_pass_rules_display"));
        QVERIFY(QDir(program.dir.path()).mkpath(QStringLiteral("out")));
        QVERIFY(QDir(program.dir.path()).mkpath(QStringLiteral("config")));
        QVERIFY(QDir(program.dir.path()).mkpath(QStringLiteral("app/Dictionary")));
        writeFile(program.path(QStringLiteral("config/Tesvora Prefs")).toStdString(),
            preferences(program.path(QStringLiteral("out")).toStdString()));
        writeFile(program.path(QStringLiteral("app/Dictionary/rules.dict")).toStdString(),
            "Tesvora Dictionary,10,10,400,300,UTF8\r事([がをは])\tこと$1\t*-*-----\t\r");
        writeFile(program.path(QStringLiteral("memo.txt")).toStdString(), "これは変な事をしたという話です。\n");
        QVERIFY(program.start({program.path(QStringLiteral("memo.txt"))}));
        QProcess& tesvora = program.process;

        const QString pass = askingWindow();
        QVERIFY2(!pass.isEmpty(), qPrintable(tv::test::shownWindows()));
        QVERIFY2(activateWindow(pass), "the confirmation window did not take the focus");
        for (const QString& key : keys) {
            if (key.startsWith(QLatin1String("type:")))
                xdotool({QStringLiteral("type"), key.mid(5)});
            else
                xdotool({QStringLiteral("key"), key});
        }
        // The answer ends the pass: its one match was asked about.
        QVERIFY2(tv::test::waitForNoWindow(QStringLiteral("校正")), qPrintable(tv::test::shownWindows()));
        const QString out = program.path(QStringLiteral("out/memo[fixed].txt"));
        QCOMPARE(bytesOf(out), output);
        QCOMPARE(QFile::exists(out), !output.isEmpty());

        tesvora.terminate();
        QVERIFY(tesvora.waitForFinished(20000));
        QCOMPARE(tesvora.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPassRulesDisplay)
#include "tst_pass_rules_display.moc"
