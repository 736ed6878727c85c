// Documents handed to the real program while its quit asks about unsaved
// changes, on a real display: a second start waits for the answer. When the
// quit is cancelled its documents are proofread and it ends as one that
// handed them over; when the quit goes on it says on standard error that they
// were not taken and ends with a failure, and nothing is proofread. Events
// meanwhile are answered false.

#include "support/Desktop.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using tv::test::activateWindow;
using tv::test::answerWithKey;
using tv::test::clickAt;
using tv::test::StartedProgram;
using tv::test::waitFor;
using tv::test::waitForNoWindow;
using tv::test::waitForTitle;
using tv::test::waitForWindow;
using tv::test::windowOrigin;
using tv::test::windowTitle;
using tv::test::xdotool;

namespace {

// A call of the running program's bus methods, as another program makes it.
QString gdbusCall(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("gdbus"),
        QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
            QStringLiteral("org.tesvora.Tesvora"), QStringLiteral("--object-path"),
            QStringLiteral("/org/tesvora/Tesvora"), QStringLiteral("--method")}
            + args);
    if (!p.waitForFinished(20000))
        return QStringLiteral("<no answer>");
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// Watches the session bus for the calls that hand documents to the program,
// so that a test knows when a second start's call has reached it.
struct HandOffWatch {
    QProcess monitor;
    QByteArray seen;

    bool start()
    {
        monitor.start(QStringLiteral("dbus-monitor"),
            {QStringLiteral("--session"), QStringLiteral("type='method_call',interface='org.tesvora.Tesvora'")});
        // The monitor names itself on the bus before it shows anything.
        return monitor.waitForStarted(10000) && waitFor([&] { return read().contains("NameLost"); });
    }
    QByteArray read()
    {
        seen += monitor.readAllStandardOutput();
        return seen;
    }
    // Waits for the n-th call handing documents over.
    bool waitForHandOffs(int n)
    {
        return waitFor([&] { return read().count("member=OpenDocument") >= n; });
    }
    ~HandOffWatch()
    {
        monitor.kill();
        monitor.waitForFinished();
    }
};

} // namespace

class tst_program_quit_display : public QObject {
    Q_OBJECT

    StartedProgram program_{QStringLiteral("tst_program_quit_display")};
    QString editor_;

    QString path(const QString& relative) const { return program_.path(relative); }

    // A second start with a document, running until the program answers it.
    void startSecond(QProcess& second, const QString& document)
    {
        second.setProcessEnvironment(program_.process.processEnvironment());
        second.start(path(QStringLiteral("app/tesvora")), {document});
        QVERIFY(second.waitForStarted(10000));
    }

    // Asks the program to end (the session's end) and waits for its question
    // about the editor's unsaved changes.
    QString quitAsks()
    {
        ::kill(static_cast<pid_t>(program_.process.processId()), SIGTERM);
        return waitForWindow(QStringLiteral("^名称未設定$"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("app/Dictionary"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("in"))));
        tv::test::writeFile(path(QStringLiteral("app/Dictionary/a.dict")).toStdString(),
            "Tesvora Dictionary,200,150,600,420,UTF8\r出来る\tできる\t--------\t\r");
        tv::test::writeFile(path(QStringLiteral("in/memo.txt")).toStdString(), "明日は出来る。\n");
        tv::test::writeFile(path(QStringLiteral("in/note.txt")).toStdString(), "出来る限り\n");
        QVERIFY(program_.start());
        const QString frame = waitForWindow(QStringLiteral("^Tesvora$"));
        QVERIFY2(!frame.isEmpty(), "the program's frame window did not show");
        QVERIFY2(activateWindow(frame), "the frame window did not take the focus");
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+e")});
        editor_ = waitForWindow(QStringLiteral("a.dict"));
        QVERIFY2(!editor_.isEmpty(), "the editor did not open");
        QVERIFY(activateWindow(editor_));
        // "新規" adds a rule: the editor has unsaved changes.
        const QString title = windowTitle(editor_);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), editor_, QStringLiteral("45"),
            QStringLiteral("75")});
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QVERIFY2(waitForTitle(editor_, title + QLatin1Char('*')), qPrintable(windowTitle(editor_)));
    }

    void cleanupTestCase()
    {
        if (program_.process.state() != QProcess::NotRunning) {
            program_.process.kill();
            program_.process.waitForFinished();
        }
    }

    void cancelledQuitTakesTheDocuments()
    {
        HandOffWatch watch;
        QVERIFY(watch.start());
        const QString question = quitAsks();
        QVERIFY2(!question.isEmpty(), qPrintable(tv::test::shownWindows()));
        QProcess second;
        startSecond(second, path(QStringLiteral("in/memo.txt")));
        QVERIFY(watch.waitForHandOffs(1));
        QCOMPARE(gdbusCall({QStringLiteral("org.tesvora.Tesvora.HandleEvent"), QStringLiteral("Tv9x"),
                     QStringLiteral("prof"), QString(), path(QStringLiteral("in/note.txt"))}),
            QStringLiteral("(false,)"));
        // The second start waits for the answer.
        QCOMPARE(second.state(), QProcess::Running);
        QVERIFY(!QFile::exists(path(QStringLiteral("in/memo[fixed].txt"))));

        // "キャンセル" (Esc): the program stays and takes the document.
        QVERIFY2(answerWithKey(question, QStringLiteral("Escape")), qPrintable(tv::test::shownWindows()));
        QVERIFY(waitFor([&] { return second.state() == QProcess::NotRunning; }));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(waitFor([&] {
            return tv::test::readFile(path(QStringLiteral("in/memo[fixed].txt")).toStdString()) == "明日はできる。\n";
        }));
        QCOMPARE(program_.process.state(), QProcess::Running);
        QVERIFY(!QFile::exists(path(QStringLiteral("in/note[fixed].txt"))));
        QVERIFY2(waitForNoWindow(QStringLiteral("校正")), qPrintable(tv::test::shownWindows()));
    }

    void quitThatGoesOnRefusesTheDocuments()
    {
        HandOffWatch watch;
        QVERIFY(watch.start());
        const QString question = quitAsks();
        QVERIFY2(!question.isEmpty(), qPrintable(tv::test::shownWindows()));
        QProcess second;
        startSecond(second, path(QStringLiteral("in/note.txt")));
        QVERIFY(watch.waitForHandOffs(1));
        QCOMPARE(second.state(), QProcess::Running);

        // "保存しない" (content 63, 74, 97 x 20): the quit goes on.
        QVERIFY(activateWindow(question));
        QVERIFY(clickAt(windowOrigin(question) + QPoint(63 + 48, 74 + 10)));
        QVERIFY(waitFor([&] { return second.state() == QProcess::NotRunning; }));
        QVERIFY(second.exitCode() != 0);
        const QString said = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("書類を渡せませんでした")), qPrintable(said));
        QVERIFY(waitFor([&] { return program_.process.state() == QProcess::NotRunning; }));
        QCOMPARE(program_.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program_.process.exitCode(), 0);
        QVERIFY(!QFile::exists(path(QStringLiteral("in/note[fixed].txt"))));
        QCOMPARE(tv::test::readFile(path(QStringLiteral("app/Dictionary/a.dict")).toStdString()),
            std::string("Tesvora Dictionary,200,150,600,420,UTF8\r出来る\tできる\t--------\t\r"));
    }
};

QTEST_GUILESS_MAIN(tst_program_quit_display)
#include "tst_program_quit_display.moc"
