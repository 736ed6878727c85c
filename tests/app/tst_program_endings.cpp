// The real program on a real display, at the end of a pass that failed:
// documents that other programs hand over while its failure message and its
// result notice wait for the user are proofread once they have been closed,
// as after a pass that went through. A workspace opened with automatic start
// while a pass runs waits for it to end and is proofread in a pass of its
// own, with its own dictionaries only, which no later pass applies.

#include "support/Desktop.h"
#include "support/Files.h"
#include "support/Wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QSet>
#include <QTest>

using tv::test::answerWithKey;
using tv::test::readFile;
using tv::test::shownWindows;
using tv::test::StartedProgram;
using tv::test::waitFor;
using tv::test::windowsNamed;
using tv::test::writeFile;

namespace {

// Thirty CR-ended lines: the result notice as a dialog, the dictionary
// "bad.dict" current.
std::string preferences()
{
    return tv::test::preferencesText({"TEXT,ttro", "txt,text,html,htm", "[fixed]", "ttxt", "sameplace", "", "both",
        "both", "dialog", "bad.dict", "", ""});
}

// No notice, the dictionary "main.dict" current, workspaces started as soon
// as they open.
std::string automaticPreferences()
{
    std::string text = tv::test::preferencesText({"TEXT,ttro", "txt,text,html,htm", "[fixed]", "ttxt", "sameplace", "",
        "both", "both", "none", "main.dict", "", ""});
    const std::string manual = "manualWorkFrow";
    text.replace(text.find(manual), manual.size(), "AutoWorkFrow");
    return text;
}

bool handTo(QDBusInterface& tesvora, const QString& method, const QVariantList& arguments)
{
    const QDBusMessage reply = tesvora.callWithArgumentList(QDBus::Block, method, arguments);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

class TestProgramEndings : public QObject {
    Q_OBJECT

private slots:
    void documentsDuringAFailedPassAreProofread()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        StartedProgram program(QStringLiteral("tst_program_endings"));
        QVERIFY(QDir(program.dir.path()).mkpath(QStringLiteral("app/Dictionary")));
        QVERIFY(QDir(program.dir.path()).mkpath(QStringLiteral("config")));
        QVERIFY(QDir(program.dir.path()).mkpath(QStringLiteral("in")));
        writeFile(program.path(QStringLiteral("config/Tesvora Prefs")).toStdString(), preferences());
        // A pattern that does not compile ends the pass with a message.
        writeFile(program.path(QStringLiteral("app/Dictionary/bad.dict")).toStdString(),
            "Tesvora Dictionary,10,10,400,300,UTF8\r(出来る\tできる\t*-------\t\r");
        writeFile(program.path(QStringLiteral("app/Dictionary/good.dict")).toStdString(),
            "Tesvora Dictionary,10,10,400,300,UTF8\r出来る\tできる\t--------\t\r");
        for (const char* name : {"first", "during-message", "during-notice"})
            writeFile(
                program.path(QStringLiteral("in/%1.txt").arg(QLatin1String(name))).toStdString(), "明日は出来る。\n");
        QVERIFY(program.start());
        QVERIFY(waitFor(
            [&] { return bus.interface()->isServiceRegistered(QStringLiteral("org.tesvora.Tesvora")).value(); }));
        QDBusInterface tesvora(QStringLiteral("org.tesvora.Tesvora"), QStringLiteral("/org/tesvora/Tesvora"),
            QStringLiteral("org.tesvora.Tesvora"), bus);
        // A window titled like the frame that was not up before.
        auto newNamed = [](const QSet<QString>& before) {
            QString found;
            waitFor([&] {
                for (const QString& id : windowsNamed(QStringLiteral("^Tesvora$")))
                    if (!before.contains(id))
                        found = id;
                return !found.isEmpty();
            });
            return found;
        };
        auto prof = [&](const QString& dictionary, const char* name) {
            const QDBusReply<bool> reply = tesvora.call(QStringLiteral("HandleEvent"), QStringLiteral("Tv9x"),
                QStringLiteral("prof"), dictionary, program.path(QStringLiteral("in/%1.txt").arg(QLatin1String(name))));
            return reply.isValid() && reply.value();
        };
        // The frame window, which bears the program's name as the notices do,
        // is up before the pass starts.
        QVERIFY(waitFor([] { return !windowsNamed(QStringLiteral("^Tesvora$")).isEmpty(); }));
        const QSet<QString> before = windowsNamed(QStringLiteral("^Tesvora$"));

        QVERIFY(prof(QString(), "first"));
        // The failure message; a document arrives, naming the dictionary of
        // the next pass.
        const QString message = newNamed(before);
        QVERIFY2(!message.isEmpty(), qPrintable(shownWindows()));
        QVERIFY(prof(QStringLiteral("good.dict"), "during-message"));
        QVERIFY2(answerWithKey(message, QStringLiteral("Return")), qPrintable(shownWindows()));
        // The result notice; another document arrives.
        const QString notice = newNamed(before);
        QVERIFY2(!notice.isEmpty(), qPrintable(shownWindows()));
        QVERIFY(notice != message);
        QVERIFY(prof(QStringLiteral("good.dict"), "during-notice"));
        QVERIFY2(answerWithKey(notice, QStringLiteral("Return")), qPrintable(shownWindows()));

        // Both are proofread, with the dictionary they named.
        for (const char* name : {"during-message", "during-notice"}) {
            const std::string out
                = program.path(QStringLiteral("in/%1[fixed].txt").arg(QLatin1String(name))).toStdString();
            QVERIFY2(waitFor([&] { return readFile(out) == "明日はできる。\n"; }), name);
        }
        QVERIFY(!QFile::exists(program.path(QStringLiteral("in/first[fixed].txt"))));

        program.process.terminate();
        QVERIFY(program.process.waitForFinished(20000));
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
    }

    void aWorkspaceOpenedDuringAPassWaitsForItsEnd()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        StartedProgram program(QStringLiteral("tst_program_endings"));
        for (const char* sub : {"app/Dictionary", "app/Script", "config", "in"})
            QVERIFY(QDir(program.dir.path()).mkpath(QString::fromLatin1(sub)));
        writeFile(program.path(QStringLiteral("config/Tesvora Prefs")).toStdString(), automaticPreferences());
        // The current dictionary holds the first pass at its script until
        // the test lets it go.
        const std::string go = program.path(QStringLiteral("go")).toStdString();
        const std::string script = program.path(QStringLiteral("app/Script/hold.sh")).toStdString();
        writeFile(script, "#!/bin/sh\nwhile [ ! -e '" + go + "' ]; do sleep 0.05; done\nprintf 'ま'\n");
        QFile::setPermissions(
            QString::fromStdString(script), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeFile(program.path(QStringLiteral("app/Dictionary/main.dict")).toStdString(),
            "Tesvora Dictionary,10,10,400,300,UTF8\r待\thold.sh\t---*----\t\r出来る\tできる\t--------\t\r");
        writeFile(program.path(QStringLiteral("app/Dictionary/second.dict")).toStdString(),
            "Tesvora Dictionary,10,10,400,300,UTF8\r明日\tあす\t--------\t\r");
        writeFile(program.path(QStringLiteral("in/first.txt")).toStdString(), "待つ\n");
        for (const char* name : {"ws", "later"})
            writeFile(
                program.path(QStringLiteral("in/%1.txt").arg(QLatin1String(name))).toStdString(), "明日は出来る。\n");
        writeFile(program.path(QStringLiteral("job.work")).toStdString(),
            "Tesvora Workspace,30,40,490,200\rsecond.dict\t\rws.txt\t"
                + program.path(QStringLiteral("in/ws.txt")).toStdString() + "\r");
        QVERIFY(program.start());
        QVERIFY(waitFor(
            [&] { return bus.interface()->isServiceRegistered(QStringLiteral("org.tesvora.Tesvora")).value(); }));
        QDBusInterface tesvora(QStringLiteral("org.tesvora.Tesvora"), QStringLiteral("/org/tesvora/Tesvora"),
            QStringLiteral("org.tesvora.Tesvora"), bus);

        QVERIFY(handTo(tesvora, QStringLiteral("HandleEvent"),
            {QStringLiteral("Tv9x"), QStringLiteral("prof"), QString(), program.path(QStringLiteral("in/first.txt"))}));
        QVERIFY(waitFor([] { return !windowsNamed(QStringLiteral("first.txt")).isEmpty(); }));
        QVERIFY(
            handTo(tesvora, QStringLiteral("OpenDocuments"), {QStringList{program.path(QStringLiteral("job.work"))}}));
        QVERIFY(waitFor([] { return !windowsNamed(QStringLiteral("job.work")).isEmpty(); }));
        writeFile(go, "");

        // The first pass ends with its own file; the workspace's pass follows
        // with the workspace's dictionary alone.
        const std::string first = program.path(QStringLiteral("in/first[fixed].txt")).toStdString();
        const std::string ws = program.path(QStringLiteral("in/ws[fixed].txt")).toStdString();
        QVERIFY2(waitFor([&] { return readFile(first) == "まつ\n"; }), readFile(first).c_str());
        QVERIFY2(waitFor([&] { return readFile(ws) == "あすは出来る。\n"; }), readFile(ws).c_str());
        QVERIFY(waitFor([] { return windowsNamed(QStringLiteral("校正")).isEmpty(); }));
        // A later pass has the current dictionary, and nothing of the
        // workspace's.
        QVERIFY(handTo(tesvora, QStringLiteral("HandleEvent"),
            {QStringLiteral("Tv9x"), QStringLiteral("prof"), QString(), program.path(QStringLiteral("in/later.txt"))}));
        const std::string later = program.path(QStringLiteral("in/later[fixed].txt")).toStdString();
        QVERIFY2(waitFor([&] { return readFile(later) == "明日はできる。\n"; }), readFile(later).c_str());

        program.process.terminate();
        QVERIFY(program.process.waitForFinished(20000));
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
    }
};

QTEST_GUILESS_MAIN(TestProgramEndings)
#include "tst_program_endings.moc"
