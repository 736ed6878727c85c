// The files of a pass: a queued file that an earlier save writes, under
// whatever name, is read as that save wrote it, never from a read made
// ahead of it; a save's failure comes back once, naming its file, and
// every save is counted once; the end of the pass waits for every save.
// Saves are held or made to fail by the file calls of one folder.

#include "encoding/core/detectKanji.h"
#include "platform/core/Errors.h"
#include "platform/core/FileCalls.h"
#include "platform/core/FolderItem.h"
#include "platform/core/Thread.h"
#include "proofing/core/PassFiles.h"
#include "proofing/core/PassRules.h"
#include "proofing/core/RuleFilter.h"

#include "support/Files.h"
#include "support/Worker.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tv;
using tv::test::readFile;
using tv::test::writeFile;

namespace {

// Writes below `held` wait until released; writes into `failing` fail
// (once released, when they are held too).
class Disk : public FileCalls {
public:
    std::string held;
    std::string failing;

    Disk() { setFileCalls(this); }
    ~Disk() override { setFileCalls(nullptr); }

    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        opened_.notify_all();
    }

    int open(const char* path, int flags, mode_t mode) override
    {
        const int fd = FileCalls::open(path, flags, mode);
        if (fd >= 0) {
            const std::lock_guard<std::mutex> lock(mutex_);
            paths_[fd] = path;
        }
        return fd;
    }
    ssize_t write(int fd, const void* data, size_t size) override
    {
        std::string path;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            path = paths_[fd];
            if (within(path, held))
                opened_.wait(lock, [this] { return released_; });
        }
        if (within(path, failing)) {
            errno = EIO;
            return -1;
        }
        return FileCalls::write(fd, data, size);
    }

private:
    // The temporary file of a save is made in its folder, named or not.
    static bool within(const std::string& path, const std::string& folder)
    {
        return !folder.empty() && (path == folder || path.rfind(folder + "/", 0) == 0);
    }

    std::mutex mutex_;
    std::condition_variable opened_;
    bool released_ = false;
    std::map<int, std::string> paths_;
};

// Declared after the pass's files, so that a test that ends early lets the
// held saves go before they are waited for.
struct ReleasedAtEnd {
    Disk& disk;
    ~ReleasedAtEnd() { disk.release(); }
};

std::string noOutputPath(const FolderItem&)
{
    return {};
}

FolderItem at(const std::string& path)
{
    return FolderItem::fromPath(path);
}

// Runs the event loop, as the program does, until `condition` holds (looked
// at every 20 ms) or `ms` milliseconds have passed.
bool runEventLoopUntil(const std::function<bool()>& condition, int ms = 30000)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    look.start(20);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

class TestPassFiles : public QObject {
    Q_OBJECT

private slots:
    void init();

    void aFileIsReadAsTheSaveBeforeItWroteIt_data();
    void aFileIsReadAsTheSaveBeforeItWroteIt();
    void theFirstFailureComesBackOnceNamingItsFile_data();
    void theFirstFailureComesBackOnceNamingItsFile();
    void whatWasReadAheadIsForgottenBeforeOthersAct();
    void everyFileAfterTheFirstIsTakenAsReadAhead();
    void settlingWaitsForEveryReadAndSave();
    void elsewhereEachFileIsReadAndSavedInItsTurn();
    void theProgramSleepsWhileThePassWaitsForASave();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::string root_;
    detectKanji detector_;
};

void TestPassFiles::init()
{
    dir_ = std::make_unique<QTemporaryDir>(tv::test::fixtureTemplate("passfiles"));
    QVERIFY(dir_->isValid());
    root_ = dir_->path().toStdString();
    for (const char* folder : {"/in", "/out", "/bad"})
        QCOMPARE(::mkdir((root_ + folder).c_str(), 0755), 0);
    writeFile(root_ + "/in/a.txt", "a's text");
    writeFile(root_ + "/out/b.txt", "b as it was");
    QCOMPARE(::symlink((root_ + "/out/b.txt").c_str(), (root_ + "/link-b.txt").c_str()), 0);
    QCOMPARE(::symlink((root_ + "/out").c_str(), (root_ + "/outlink").c_str()), 0);
}

void TestPassFiles::aFileIsReadAsTheSaveBeforeItWroteIt_data()
{
    // The queue holds a.txt, then b under the name given; a.txt's output
    // replaces out/b.txt, or another file, and is held until the pass waits.
    QTest::addColumn<QString>("queuedAs");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("readAhead");
    QTest::addColumn<QString>("read");
    // Each way, read in its turn and read ahead.
    auto way = [](const char* name, const char* queuedAs, const char* output, const char* read) {
        for (bool ahead : {false, true})
            QTest::addRow("%s, %s", name, ahead ? "read ahead" : "read in its turn")
                << queuedAs << output << ahead << read;
    };
    way("by its path", "/out/b.txt", "/out/b.txt", "b as written");
    way("through a link to the file", "/link-b.txt", "/out/b.txt", "b as written");
    way("through a link to its folder", "/outlink/b.txt", "/out/b.txt", "b as written");
    way("the output through a link to the folder", "/out/b.txt", "/outlink/b.txt", "b as written");
    way("another file written", "/out/b.txt", "/out/c.txt", "b as it was");
    // A file not there yet: nothing but its folder tells the two names apart.
    way("a new output through a link to the folder", "/out/new.txt", "/outlink/new.txt", "b as written");
}

void TestPassFiles::aFileIsReadAsTheSaveBeforeItWroteIt()
{
    QFETCH(QString, queuedAs);
    QFETCH(QString, output);
    QFETCH(bool, readAhead);
    QFETCH(QString, read);
    const bool touched = output != "/out/c.txt";
    Disk disk;
    disk.held = root_;
    PassFiles files(true, [&disk] { disk.release(); });
    const ReleasedAtEnd releasing{disk};
    std::deque<FolderItem> queue{at(root_ + "/in/a.txt"), at(root_ + queuedAs.toStdString())};

    if (readAhead)
        files.readFirst(queue.front(), detector_);
    QCOMPARE(files.take(queue.front(), detector_).file.text, std::string("a's text"));
    if (readAhead)
        files.readNext(queue, 8, detector_, nullptr, noOutputPath);
    const std::string outputPath = root_ + output.toStdString();
    files.save(at(outputPath), queue.front(), "a", "b as written", "");
    queue.pop_front();

    PassFiles::Taken taken;
    try {
        taken = files.take(queue.front(), detector_);
    } catch (const IOException& e) {
        QFAIL(e.what()); // read before the save made it
    }
    if (touched)
        QCOMPARE(readFile(outputPath), std::string("b as written")); // the save had ended
    QCOMPARE(taken.file.text, read.toStdString());
    QVERIFY(!taken.counted);
    const PassFiles::Settled settled = files.settle();
    QVERIFY(!settled.failure);
    QCOMPARE(settled.saved, 1);
    QCOMPARE(settled.failed, 0);
    QCOMPARE(readFile(outputPath), std::string("b as written"));
}

void TestPassFiles::theFirstFailureComesBackOnceNamingItsFile_data()
{
    // One letter a save, in the order they are started, each named by its
    // number: w is written, f fails; all are held until the pass first
    // waits. The failure comes back where the pass meets it first: waiting
    // for the saves, before it asks the user, reading a failed save's file,
    // or at its end.
    QTest::addColumn<QString>("saves");
    QTest::addColumn<QString>("metAt");
    QTest::addColumn<QString>("named");
    QTest::addColumn<int>("saved");
    QTest::addColumn<int>("failed");
    for (const char* metAt : {"waitForSaves", "beforeOthersAct", "take", "settle"}) {
        QTest::addRow("one failure, met at %s", metAt) << "wfw" << metAt << "2" << 2 << 1;
        QTest::addRow("two failures, met at %s", metAt) << "wffw" << metAt << "2" << 2 << 2;
        QTest::addRow("failures first, met at %s", metAt) << "ffww" << metAt << "1" << 2 << 2;
    }
}

void TestPassFiles::theFirstFailureComesBackOnceNamingItsFile()
{
    QFETCH(QString, saves);
    QFETCH(QString, metAt);
    QFETCH(QString, named);
    QFETCH(int, saved);
    QFETCH(int, failed);
    Disk disk;
    disk.held = root_;
    disk.failing = root_ + "/bad";
    PassFiles files(true, [&disk] { disk.release(); });
    const ReleasedAtEnd releasing{disk};
    const FolderItem source = at(root_ + "/in/a.txt");
    std::string firstFailed;
    for (qsizetype i = 0; i < saves.size(); ++i) {
        const bool fails = saves[i] == 'f';
        const std::string target = root_ + (fails ? "/bad/" : "/out/") + std::to_string(i + 1) + ".txt";
        if (fails && firstFailed.empty())
            firstFailed = target;
        files.save(at(target), source, std::to_string(i + 1), "bytes " + std::to_string(i + 1), "");
    }

    std::exception_ptr failure;
    try {
        if (metAt == "waitForSaves")
            files.waitForSaves();
        else if (metAt == "beforeOthersAct")
            files.beforeOthersAct();
        else if (metAt == "take")
            files.take(at(firstFailed), detector_);
        else
            failure = files.settle().failure;
    } catch (const IOException&) {
        failure = std::current_exception();
    }
    QVERIFY(failure);
    QVERIFY(files.saveFailed());
    QCOMPARE(files.failedPlace(), named.toStdString());
    // The error is that save's own.
    try {
        std::rethrow_exception(failure);
    } catch (const IOException& e) {
        QVERIFY2(std::string(e.what()).find(firstFailed) != std::string::npos, e.what());
    }
    // Once raised, no failure comes back again; each is counted once.
    files.waitForSaves();
    files.beforeOthersAct();
    const PassFiles::Settled settled = files.settle();
    QVERIFY(!settled.failure);
    QCOMPARE(settled.saved, saved);
    QCOMPARE(settled.failed, failed);
    QCOMPARE(files.failedPlace(), named.toStdString());
}

void TestPassFiles::whatWasReadAheadIsForgottenBeforeOthersAct()
{
    // The user may change the next file while he is asked something, and a
    // script may change it: what was read of it ahead is forgotten, and it
    // is read as it is in its turn.
    const std::string next = root_ + "/in/next.txt";
    writeFile(next, "next as it was");
    const int watch = ::inotify_init1(IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(::inotify_add_watch(watch, next.c_str(), IN_CLOSE_NOWRITE) >= 0);
    PassFiles files(true, [] {});
    std::deque<FolderItem> queue{at(root_ + "/in/a.txt"), at(next)};
    QCOMPARE(files.take(queue.front(), detector_).file.text, std::string("a's text"));
    files.readNext(queue, 8, detector_, nullptr, noOutputPath);
    // The read ahead has read the file whole once it has closed it.
    pollfd closed{watch, POLLIN, 0};
    QCOMPARE(::poll(&closed, 1, 30000), 1);
    ::close(watch);

    files.beforeOthersAct();
    writeFile(next, "next as changed");
    queue.pop_front();
    QCOMPARE(files.take(queue.front(), detector_).file.text, std::string("next as changed"));
}

void TestPassFiles::everyFileAfterTheFirstIsTakenAsReadAhead()
{
    // Many small files, taken in turn: each after the first comes read
    // ahead with its factors counted, whether its read was begun at once or
    // left for a later wake of the thread that reads. A read the pass waits
    // for is never left unbegun.
    PassRule rule;
    rule.search = "x";
    const RuleFilter filter({rule});
    std::deque<FolderItem> queue;
    for (int i = 0; i < 23; ++i) {
        const std::string path = root_ + "/in/" + std::to_string(i) + ".txt";
        writeFile(path, std::string(i % 3 == 0 ? "x of " : "text of ") + std::to_string(i));
        queue.push_back(at(path));
    }
    QElapsedTimer clock;
    clock.start();
    PassFiles* waiting = nullptr;
    PassFiles files(true, [&] {
        if (clock.elapsed() > 30000)
            throw std::runtime_error("a read the pass waits for never ended");
        waiting->sleepUntilOneEnds();
    });
    waiting = &files;
    files.readFirst(queue.front(), detector_);
    for (int i = 0; !queue.empty(); ++i) {
        const PassFiles::Taken taken = files.take(queue.front(), detector_);
        QCOMPARE(taken.file.text, std::string(i % 3 == 0 ? "x of " : "text of ") + std::to_string(i));
        QVERIFY2((taken.counted != nullptr) == (i > 0), qPrintable(QString::number(i)));
        files.readNext(queue, taken.file.text.size(), detector_, &filter, noOutputPath);
        queue.pop_front();
    }
    QVERIFY(!files.settle().failure);
}

void TestPassFiles::settlingWaitsForEveryReadAndSave()
{
    Disk disk;
    disk.held = root_;
    int waits = 0;
    PassFiles files(true, [&] {
        ++waits;
        disk.release();
    });
    const ReleasedAtEnd releasing{disk};
    QCOMPARE(::link((root_ + "/out/b.txt").c_str(), (root_ + "/hard-b.txt").c_str()), 0);
    std::deque<FolderItem> queue{at(root_ + "/in/a.txt"), at(root_ + "/link-b.txt"), at(root_ + "/hard-b.txt")};
    QCOMPARE(files.take(queue.front(), detector_).file.text, std::string("a's text"));
    files.readNext(queue, 8, detector_, nullptr, noOutputPath);
    for (int i = 1; i <= 4; ++i)
        files.save(at(root_ + "/out/" + std::to_string(i) + ".txt"), queue.front(), std::to_string(i),
            "bytes " + std::to_string(i), "");
    const PassFiles::Settled settled = files.settle();
    QVERIFY(waits > 0);
    QVERIFY(!settled.failure);
    QCOMPARE(settled.saved, 4);
    QCOMPARE(settled.failed, 0);
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(readFile(root_ + "/out/" + std::to_string(i) + ".txt"), "bytes " + std::to_string(i));
}

void TestPassFiles::elsewhereEachFileIsReadAndSavedInItsTurn()
{
    // Off the pass's worker nothing is read ahead and each save has ended,
    // or raised its failure, when it returns.
    Disk disk;
    disk.failing = root_ + "/bad";
    int waits = 0;
    PassFiles files(false, [&waits] { ++waits; });
    std::deque<FolderItem> queue{at(root_ + "/in/a.txt"), at(root_ + "/out/b.txt")};
    files.readFirst(queue.front(), detector_);
    writeFile(root_ + "/in/a.txt", "a changed");
    QCOMPARE(files.take(queue.front(), detector_).file.text, std::string("a changed"));
    files.readNext(queue, 8, detector_, nullptr, noOutputPath);
    writeFile(root_ + "/out/b.txt", "b changed");

    files.save(at(root_ + "/out/1.txt"), queue.front(), "1", "bytes 1", "");
    QCOMPARE(readFile(root_ + "/out/1.txt"), std::string("bytes 1"));
    QVERIFY_THROWS_EXCEPTION(IOException, files.save(at(root_ + "/bad/2.txt"), queue.front(), "2", "bytes 2", ""));
    QVERIFY(!files.saveFailed()); // raised where it happened, for the item at hand
    queue.pop_front();
    QCOMPARE(files.take(queue.front(), detector_).file.text, std::string("b changed"));

    const PassFiles::Settled settled = files.settle();
    QVERIFY(!settled.failure);
    QCOMPARE(settled.saved, 1);
    QCOMPARE(settled.failed, 1);
    QCOMPARE(waits, 0);
}

// On the pass's worker, a wait for a save leaves nothing awake: while the
// save is held, the thread that runs the event loop and the worker sleeps,
// with a small share of the time on the processor where a wait that looks
// again and again would have it all, and the save's end wakes the worker.
void TestPassFiles::theProgramSleepsWhileThePassWaitsForASave()
{
    Disk disk;
    disk.held = root_ + "/out";
    const ReleasedAtEnd releasing{disk};
    bool waiting = false;
    int saved = -1;
    auto worker = std::make_shared<test::FnWorker>([&] {
        PassFiles files(true);
        files.save(at(root_ + "/out/1.txt"), at(root_ + "/in/a.txt"), "1", "bytes 1", "");
        waiting = true;
        files.waitForSaves();
        waiting = false;
        saved = files.settle().saved;
    });
    worker->Run();
    QVERIFY(runEventLoopUntil([&] { return waiting; }));
    QElapsedTimer held;
    held.start();
    const double cpuBefore = threadCpuSeconds();
    runEventLoopUntil([] { return false; }, 400);
    const double cpu = threadCpuSeconds() - cpuBefore;
    const double wall = double(held.nsecsElapsed()) / 1e9;
    QVERIFY(waiting);
    QVERIFY2(cpu < wall / 10, qPrintable(QString("%1 s on the processor in %2 s").arg(cpu).arg(wall)));
    disk.release();
    QVERIFY(runEventLoopUntil([&] { return worker->isFinished(); }));
    QCOMPARE(saved, 1);
    QCOMPARE(readFile(root_ + "/out/1.txt"), std::string("bytes 1"));
}

QTEST_GUILESS_MAIN(TestPassFiles)
#include "tst_passfiles.moc"
