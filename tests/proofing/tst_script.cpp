// Running the script of a script rule: the values it is handed, what of its
// output counts and in which encoding, how it fails, and that the event loop
// goes on while it runs and a cancel ends it.

#include "encoding/core/TextEncoding.h"
#include "encoding/core/detectKanji.h"
#include "platform/core/Errors.h"
#include "platform/core/Thread.h"
#include "proofing/core/ScriptRule.h"
#include "support/Files.h"
#include "support/Worker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <sys/resource.h>

using namespace tv;
using tv::test::readFile;
using tv::test::writeFile;

namespace {

// A type of its own, thrown from the cancel callback, so the catch can tell it apart from the
// errors runScriptFile throws.
struct Cancelled {};

// Runs the body on a worker and serves the event loop until it is done.
bool onWorker(std::function<void()> body)
{
    auto w = std::make_shared<test::FnWorker>(std::move(body));
    w->Run();
    QElapsedTimer guard;
    guard.start();
    // Serves events in 20 ms slices while the worker runs, and gives up after 60 s so a script
    // that hangs fails the test instead of blocking it.
    while (!w->isFinished() && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // False means the 60 s guard ran out first.
    return w->isFinished();
}

// The most memory this process has held so far, in bytes.
long long peakResident()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // The code treats ru_maxrss as kilobytes and turns it into bytes.
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

bool alive(pid_t pid)
{
    // Signal 0 only checks that the process exists. The pid > 0 test keeps kill away from 0 and
    // negative values, which would address process groups, so an unreadable pid file (toInt gives
    // 0) counts as not alive.
    return pid > 0 && ::kill(pid, 0) == 0;
}

} // namespace

class TestScript : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void valuesArriveAsTheyAre_data();
    void valuesArriveAsTheyAre();
    void standardOutputOnly();
    void output_data();
    void output();
    void failures_data();
    void failures();
    void eventLoopGoesOn();
    void cancelEndsTheScriptAndWhatItStarted();
    void outputBeyondTheLimit_data();
    void outputBeyondTheLimit();
    void outputAtTheLimit();
    void missingScripts_data();
    void missingScripts();
    void compiledScriptsGoToTheirRunner();

private:
    std::string script(const std::string& name, const std::string& body, bool executable = true);

    std::unique_ptr<QTemporaryDir> dir_;
    std::string root_;
    detectKanji detector_;
};

void TestScript::init()
{
    // Every slot gets its own temporary folder, which cleanup deletes.
    dir_ = std::make_unique<QTemporaryDir>(test::fixtureTemplate("tst_script"));
    root_ = dir_->path().toStdString();
}

void TestScript::cleanup()
{
    dir_.reset();
}

std::string TestScript::script(const std::string& name, const std::string& body, bool executable)
{
    std::string path = root_ + "/" + name;
    // The #!/bin/sh line makes sh run the body.
    writeFile(path, "#!/bin/sh\n" + body);
    // Leaving out the owner's execute bit is what the "not executable" failure row depends on.
    QFile::setPermissions(QString::fromStdString(path),
        executable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                   : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

void TestScript::valuesArriveAsTheyAre_data()
{
    QTest::addColumn<QString>("matchText");
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("endLess");
    QTest::addColumn<int>("count");
    // The numbers arrive as decimal text, so the -1 in the last row comes out as "-1".
    QTest::newRow("plain") << "abc"
                           << "memo.txt" << 1 << 0 << 0;
    QTest::newRow("spaces") << "a b  c"
                            << "my memo.txt" << 12 << 5 << 2;
    QTest::newRow("quotes") << "\"q\" 'x'"
                            << "it's \"so\".txt" << 3 << 6 << 1;
    QTest::newRow("shell characters") << "$(touch pwned) `id` ; | & > *"
                                      << "$HOME" << 7 << 28 << 0;
    QTest::newRow("line ends and kana") << "行\r末\n"
                                        << "クリップボード" << 2 << 3 << 9;
    QTest::newRow("empty match") << ""
                                 << "x" << 4 << -1 << 0;
}

void TestScript::valuesArriveAsTheyAre()
{
    QFETCH(QString, matchText);
    QFETCH(QString, itemName);
    QFETCH(int, start);
    QFETCH(int, endLess);
    QFETCH(int, count);
    // Each argument between brackets, with the number of arguments first.
    const std::string path = script("args.sh", "printf '%s' \"$#\"; for a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
    ScriptValues v{matchText.toStdString(), itemName.toStdString(), start, endLess, count};
    std::string out;
    QVERIFY(onWorker([&] { out = runScriptRule(FolderItem::fromPath(path), v, detector_, {}); }));
    const std::string expected = "5[" + v.matchText + "][" + v.itemName + "][" + std::to_string(start) + "]["
        + std::to_string(endLess) + "][" + std::to_string(count) + "]";
    QCOMPARE(QString::fromStdString(out), QString::fromStdString(expected));
    // Relative to the current directory, where a shell run of the match text would have made the
    // file.
    QVERIFY(!QFile::exists(QStringLiteral("pwned")));
}

void TestScript::standardOutputOnly()
{
    // Only stdout is kept: "err" goes to stderr and must not show up between the other two lines.
    const std::string path = script("err.sh", "echo out; echo err >&2; echo more\n");
    std::string out;
    QVERIFY(onWorker([&] { out = runScriptFile(path, {}, {}); }));
    QCOMPARE(out, std::string("out\nmore\n"));
}

void TestScript::output_data()
{
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTF-8") << QByteArray("置換後\n") << QStringLiteral("置換後\n");
    QTest::newRow("Shift_JIS") << QByteArray("\x92\x75\x8A\xB7\x8C\xE3") << QStringLiteral("置換後");
    QTest::newRow("EUC-JP") << QByteArray("\xC3\xD6\xB4\xB9\xB8\xE5\xA4\xC7\xA4\xB9") << QStringLiteral("置換後です");
    // The first bytes read as Shift_JIS too; all of it is valid UTF-8.
    QTest::newRow("UTF-8 mixing ASCII and kana")
        << QByteArray("ろ|my file.txt|2|0|0\n") << QStringLiteral("ろ|my file.txt|2|0|0\n");
    QTest::newRow("UTF-16 with a big-endian mark")
        << QByteArray("\xFE\xFF\x7F\x6E\x63\xDB", 6) << QStringLiteral("置換");
    // Empty output gives empty text, not a failure.
    QTest::newRow("nothing") << QByteArray() << QString();
    // Read as files are: the UTF-8 mark taken off, EUC-JP that Shift_JIS
    // reads too, a date's "+0000" no UTF-7.
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF置換後") << QStringLiteral("置換後");
    // 100 copies of a 12-byte ASCII line make 1200 bytes before the last four bytes, and all of it
    // must come back as text.
    QTest::newRow("EUC-JP that Shift_JIS reads too") << QByteArray("ASCII first\n").repeated(100)
            + "\xD1\xDB\xA4\xC8" << QStringLiteral("ASCII first\n").repeated(100) + QStringLiteral("凛と");
    QTest::newRow("a date and a dash") << QByteArray("x +0000 y-") << QStringLiteral("x +0000 y-");
    // A long output is detected over the whole of it, and taken whole.
    QTest::newRow("long UTF-8") << QByteArray("置換後です。\n").repeated(2000)
                                << QStringLiteral("置換後です。\n").repeated(2000);
}

void TestScript::output()
{
    QFETCH(QByteArray, printed);
    QFETCH(QString, text);
    writeFile(root_ + "/printed", printed.toStdString());
    // The script finds the printed file through its own path with dirname "$0", so it does not
    // depend on the working directory.
    const std::string path = script("cat.sh", "cat \"$(dirname \"$0\")/printed\"\n");
    std::string out;
    // The script ignores these values; only its output is under test.
    QVERIFY(onWorker([&] { out = runScriptRule(FolderItem::fromPath(path), {"m", "n", 1, 0, 0}, detector_, {}); }));
    QCOMPARE(QString::fromStdString(out), text);
    QCOMPARE(QByteArray::fromStdString(out), text.toUtf8()); // byte for byte: no mark left
}

void TestScript::failures_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QByteArray>("output");
    // The rows show that a nonzero status with output still counts as success. What fails is no
    // output at all, stderr only, death by a signal, or a file that cannot be run.
    QTest::newRow("status without output") << "exit 3\n" << true << true << QByteArray();
    QTest::newRow("status with output") << "echo x; exit 3\n" << true << false << QByteArray("x\n");
    QTest::newRow("error output only") << "echo oops >&2; exit 1\n" << true << true << QByteArray();
    QTest::newRow("success without output") << "exit 0\n" << true << false << QByteArray();
    QTest::newRow("killed by a signal") << "echo x; kill -9 $$\n" << true << true << QByteArray();
    QTest::newRow("not executable") << "echo x\n" << false << true << QByteArray();
}

void TestScript::failures()
{
    QFETCH(QString, body);
    QFETCH(bool, executable);
    QFETCH(bool, fails);
    QFETCH(QByteArray, output);
    const std::string path = script("s.sh", body.toStdString(), executable);
    bool failed = false;
    std::string out;
    QVERIFY(onWorker([&] {
        try {
            out = runScriptFile(path, {}, {});
        } catch (const ScriptFailure&) {
            failed = true;
        }
    }));
    QCOMPARE(failed, fails);
    // Output is compared only when the run succeeded; a failure gives no value to compare.
    if (!fails)
        QCOMPARE(QByteArray::fromStdString(out), output);
}

void TestScript::eventLoopGoesOn()
{
    // The script ends only once the main side has made the file, which it
    // can do only while the event loop runs.
    const std::string flag = root_ + "/go";
    const std::string path = script("wait.sh", "while [ ! -e \"$1\" ]; do sleep 0.01; done; echo done\n");
    // A zero-delay timer fires only once the event loop runs, which here means inside onWorker. So
    // the script can end only if the loop is served while runScriptFile blocks the worker.
    QTimer::singleShot(0, this, [&] { writeFile(flag); });
    std::string out;
    QVERIFY(onWorker([&] { out = runScriptFile(path, {flag}, {}); }));
    QCOMPARE(out, std::string("done\n"));
}

void TestScript::cancelEndsTheScriptAndWhatItStarted()
{
    const std::string pids = root_ + "/pids";
    // Starts a background sleep, writes its own pid and the sleep's pid to the file, and then
    // waits without end.
    const std::string path = script("forever.sh", "sleep 100000 & echo $$ $! > \"$1\"; wait\n");
    bool cancelled = false;
    QVERIFY(onWorker([&] {
        try {
            // The test relies on runScriptFile calling this callback while the script runs. It
            // throws once the pid file has content, that is, once both processes exist.
            runScriptFile(path, {pids}, [&] {
                if (!readFile(pids).empty())
                    throw Cancelled{};
            });
        } catch (const Cancelled&) {
            cancelled = true;
        }
    }));
    QVERIFY(cancelled);
    const QStringList ids = QString::fromStdString(readFile(pids)).split(QLatin1Char(' '));
    QCOMPARE(ids.size(), 2);
    // trimmed drops the newline that echo adds after the second pid.
    const pid_t shell = ids[0].toInt(), child = ids[1].trimmed().toInt();
    // Both the shell and the sleep it started in the background must be gone within 20 s of the
    // cancel.
    QTRY_VERIFY_WITH_TIMEOUT(!alive(shell) && !alive(child), 20000);
}

void TestScript::outputBeyondTheLimit_data()
{
    QTest::addColumn<QString>("body");
    // Each writes its pid first, then prints far more than a replacement may
    // hold; the second never ends by itself, and prints through a child.
    QTest::newRow("100 MB") << "echo $$ > \"$1\"; head -c 100000000 /dev/zero | tr '\\0' a\n";
    // exec keeps the shell's pid, so the pid written is the pid of the process doing the printing.
    QTest::newRow("without end") << "echo $$ > \"$1\"; exec yes 0123456789abcdef\n";
    // Here the printing is done by a subshell, and the pid in the file is the outer shell's.
    QTest::newRow("without end, from a child") << "echo $$ > \"$1\"; (while :; do echo abcdefghijklmnop; done)\n";
}

void TestScript::outputBeyondTheLimit()
{
    QFETCH(QString, body);
    const std::string pidFile = root_ + "/pid";
    const std::string path = script("loud.sh", body.toStdString());
    int ticks = 0;
    QTimer ticker;
    // The ticker counts only while the event loop runs, so a nonzero count shows that the loop was
    // served during the run.
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    // The peak before the run; the growth of the peak is what gets measured.
    const long long before = peakResident();
    bool failed = false;
    QVERIFY(onWorker([&] {
        try {
            runScriptFile(path, {pidFile}, {});
        } catch (const ScriptOutputTooLong&) {
            failed = true;
        }
    }));
    ticker.stop();
    QVERIFY(failed);
    // The event loop went on, and the output was never held whole (the 100
    // MB one would be, 100 MB and more).
    QVERIFY(ticks > 0);
    const long long grown = peakResident() - before;
    // Three times the limit is the bound. The 100 MB row would exceed it if the whole output were
    // buffered.
    QVERIFY2(grown < 3 * static_cast<long long>(kScriptOutputLimit), std::to_string(grown).c_str());
    const pid_t pid = QString::fromStdString(readFile(pidFile)).trimmed().toInt();
    // The process whose pid was written must die within 20 s of the run being given up.
    QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 20000);
}

void TestScript::outputAtTheLimit()
{
    // Exactly the limit is still an output.
    const std::string path
        = script("full.sh", "head -c " + std::to_string(kScriptOutputLimit) + " /dev/zero | tr '\\0' b\n");
    std::string out;
    QVERIFY(onWorker([&] { out = runScriptFile(path, {}, {}); }));
    QCOMPARE(out.size(), kScriptOutputLimit);
    QCOMPARE(out.find_first_not_of('b'), std::string::npos);
}

void TestScript::missingScripts_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("found");
    QTest::newRow("present") << QByteArray("tool.sh") << true;
    QTest::newRow("present, other case") << QByteArray("TOOL.SH") << true;
    QTest::newRow("no such file") << QByteArray("none.sh") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("dot") << QByteArray(".") << false;
    QTest::newRow("dot dot") << QByteArray("..") << false;
    QTest::newRow("a path") << QByteArray("../bin/sh") << false;
    QTest::newRow("an absolute path") << QByteArray("/bin/sh") << false;
    // The explicit length 9 keeps the NUL and the x after it; without it, the name would stop at
    // the NUL and read tool.sh.
    QTest::newRow("NUL") << QByteArray("tool.sh\0x", 9) << false;
}

void TestScript::missingScripts()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, found);
    QDir().mkpath(QString::fromStdString(root_ + "/Script"));
    // tool.sh is the only file, so "TOOL.SH" finds it too, and Name() gives the name as stored.
    writeFile(root_ + "/Script/tool.sh", "#!/bin/sh\n");
    const FolderItem folder = FolderItem::fromPath(root_ + "/Script");
    const FolderItem item = findScript(folder, std::string_view(name.constData(), size_t(name.size())));
    QCOMPARE(bool(item), found);
    if (found)
        QCOMPARE(item.Name(), std::string("tool.sh"));
    // A default-constructed FolderItem as the folder finds nothing.
    QVERIFY(!findScript(FolderItem(), "tool.sh"));
}

void TestScript::compiledScriptsGoToTheirRunner()
{
    const std::string marker = root_ + "/ran";
    const std::string path = script("compiled.scpt", "touch \"" + marker + "\"; echo x\n");
    // If the type cannot be set, the test is skipped.
    if (!FolderItem::fromPath(path).setMacType("osas"))
        QSKIP("no extended attributes here");
    bool refused = false;
    QVERIFY(onWorker([&] {
        try {
            runScriptRule(FolderItem::fromPath(path), {"m", "n", 1, 0, 0}, detector_, {});
        } catch (const RuntimeException&) {
            refused = true;
        }
    }));
    QVERIFY(refused);
    // The marker is still absent, so the refusal came before the shell body ran.
    QVERIFY(!QFile::exists(QString::fromStdString(marker)));
}

QTEST_MAIN(TestScript)
#include "tst_script.moc"
